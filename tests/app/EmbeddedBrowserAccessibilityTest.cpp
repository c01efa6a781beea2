// The page in the browser pane reaches a screen reader: the engine's accessibility is switched
// on before the application starts, unless the user chose otherwise.
#include <gtest/gtest.h>

#include <QByteArray>
#include <optional>
#include <ostream>

#include "app/EmbeddedBrowserSupport.h"

namespace {

constexpr char variable[] = "QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY";

struct AccessibilityCase {
    const char* what;
    std::optional<QByteArray> before;
    QByteArray after;
};

// Test names in CTest show the case, not its bytes.
void PrintTo(const AccessibilityCase& c, std::ostream* os) {
    *os << c.what;
}

class EmbeddedBrowserAccessibilityTest : public ::testing::TestWithParam<AccessibilityCase> {};

TEST_P(EmbeddedBrowserAccessibilityTest, IsOnUnlessTheUserChose) {
    const AccessibilityCase& c = GetParam();
    if (c.before) {
        qputenv(variable, *c.before);
    } else {
        qunsetenv(variable);
    }
    app::prepareEmbeddedBrowser();
    EXPECT_TRUE(qEnvironmentVariableIsSet(variable)) << c.what;
    EXPECT_EQ(qgetenv(variable), c.after) << c.what;
    qunsetenv(variable);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EmbeddedBrowserAccessibilityTest,
    ::testing::Values(AccessibilityCase{"unset", std::nullopt, "1"},
                      AccessibilityCase{"switched off by the user", QByteArray("0"), "0"},
                      AccessibilityCase{"set empty by the user", QByteArray(""), ""}),
    [](const auto& info) { return std::to_string(info.index); });

}  // namespace
