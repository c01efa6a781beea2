// Which addresses a page may have handed to the desktop (after the user's click and answer),
// and which never leave the program: local files, inline data, scripts and the browser's own
// pages.
#include <gtest/gtest.h>

#include <QStringList>
#include <ostream>

#include "toolkit/DesktopOpen.h"

namespace {

struct AddressCase {
    const char* address;
    bool handedOut;
};

// Test names in CTest show the address.
void PrintTo(const AddressCase& c, std::ostream* os) {
    *os << c.address;
}

class NeverHandedOutTest : public ::testing::TestWithParam<AddressCase> {
  protected:
    void SetUp() override {
        toolkit::setDesktopOpener([this](const QString& address) {
            opened << address;
            return true;
        });
    }
    void TearDown() override { toolkit::setDesktopOpener({}); }
    QStringList opened;
};

TEST_P(NeverHandedOutTest, DecidesByTheScheme) {
    const AddressCase& c = GetParam();
    const QString address = QString::fromUtf8(c.address);
    EXPECT_EQ(toolkit::neverHandedOut(address), !c.handedOut);
    EXPECT_EQ(toolkit::openInBrowser(address), c.handedOut);
    EXPECT_EQ(opened.size(), c.handedOut ? 1 : 0) << opened.join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NeverHandedOutTest,
    ::testing::Values(
        AddressCase{"file:///etc/hostname", false}, AddressCase{"FILE:///etc/passwd", false},
        AddressCase{"data:text/html,<b>hi</b>", false}, AddressCase{"Data:text/plain,hello", false},
        AddressCase{"javascript:alert(1)", false}, AddressCase{" javascript:alert(2)", false},
        AddressCase{"about:blank", false}, AddressCase{"ABOUT:config", false},
        AddressCase{"about:srcdoc", false}, AddressCase{"https://example.org/", true},
        AddressCase{"http://example.org/a?b=c", true}, AddressCase{"mailto:one@example.org", true},
        AddressCase{"tencent://message/?uin=1", true}),
    [](const auto& info) { return std::to_string(info.index); });

}  // namespace
