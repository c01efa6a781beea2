// The renderer keeps what every card of a template starts from; each card must still be the
// card composed from nothing, whatever was made before it.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <optional>
#include <thread>
#include <vector>

#include "card/Avatar.h"
#include "card/CardRenderer.h"
#include "card/ComposeCard.h"
#include "card/Templates.h"
#include "paint/Colors.h"
#include "paint/PaintBuffer.h"
#include "tests/card/PictureFiles.h"

namespace {

using namespace cardtest;

// The card drawn step by step on a new buffer, as the window draws its preview.
QImage composedFromNothing(int templateIndex, const card::CardTexts& texts,
                           const QString& avatarPath) {
    card::TemplateList templates;
    card::fillBuiltInTemplates(templates);
    paint::PaintBuffer work(paint::buttonFaceColor(), paint::smoothScalingOnScreen());
    card::composeCard(templates[static_cast<size_t>(templateIndex)], texts, avatarPath, work);
    return work.image();
}

card::CardTexts textsNumbered(int number) {
    const QString n = QString::number(number);
    return {QStringLiteral("会员") + n, QStringLiteral("论坛") + n, QStringLiteral("版主"),
            QStringLiteral("1000") + n, QStringLiteral("签名") + n};
}

struct RendererCase {
    const char* what;
    int templateIndex;
    const char* avatar;  // a file of the test's folder; empty: the default avatar
};

TEST(CardRendererTest, EveryCardEqualsTheCardComposedFromNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path();
    ASSERT_TRUE(solidImage(40, 40, qRgb(200, 30, 60)).save(folder + "/red.png", "PNG"));
    ASSERT_TRUE(writeBytes(folder + "/face.ico", halfTransparentIcon(qRgb(0, 160, 0))));
    ASSERT_TRUE(writeBytes(folder + "/notes.txt", "not a picture\n"));

    // In this order, so that each template's card follows one of another template or avatar,
    // and some cards come twice.
    const RendererCase cases[] = {
        {"default avatar", 0, ""},
        {"opaque avatar over the same template", 0, "red.png"},
        {"default avatar again, after an opaque one", 0, ""},
        {"masked avatar, another template", 1, "face.ico"},
        {"default avatar after a masked one", 1, ""},
        {"a file that gives no picture", 2, "notes.txt"},
        {"a name that does not exist", 2, "missing.png"},
        {"default avatar, last template", 3, ""},
        {"opaque avatar, last template", 3, "red.png"},
        {"first template once more", 0, ""},
    };
    const card::CardRenderer renderer;
    int number = 0;
    for (const RendererCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString avatar = *c.avatar ? folder + u'/' + QString::fromUtf8(c.avatar) : QString();
        const card::CardTexts texts = textsNumbered(++number);
        const QImage rendered = renderer.render(c.templateIndex, texts, avatar);
        ASSERT_FALSE(rendered.isNull());
        EXPECT_EQ(rendered, composedFromNothing(c.templateIndex, texts, avatar));

        // The same card with the avatar decoded by the caller, as the service makes it.
        const std::optional<raster::Picture> decoded = card::loadAvatar(avatar);
        EXPECT_EQ(renderer.renderWithAvatar(c.templateIndex, texts, decoded ? &*decoded : nullptr),
                  rendered);
    }
}

TEST(CardRendererTest, CardsMadeAtOnceOnSeveralThreadsAreEachTheirOwn) {
    const card::CardRenderer renderer;
    constexpr int perThread = 6;
    std::vector<QImage> made[2];
    std::thread threads[2];
    for (int t = 0; t < 2; ++t) {
        threads[t] = std::thread([&, t] {
            for (int i = 0; i < perThread; ++i) {
                made[t].push_back(renderer.render(i % 2, textsNumbered(t * 100 + i), QString()));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < 2; ++t) {
        for (int i = 0; i < perThread; ++i) {
            SCOPED_TRACE(testing::Message() << "thread " << t << ", card " << i);
            EXPECT_EQ(made[t][static_cast<size_t>(i)],
                      composedFromNothing(i % 2, textsNumbered(t * 100 + i), QString()));
        }
    }
}

}  // namespace
