// The identity selector sheet's tests: a shown parent window on a clock set to
// now (certificate dates are real), the security interface's images, and a
// new login keychain from the certificate kit for each case.
#pragma once

#include "tests/app/controls/views/ItemViewFixture.h"
#include "tests/support/Fixtures.h"
#include "tests/support/SigningKeychain.h"

#include "app/document/identity/identitySelectorWindow2021.h"

#include "app/core/services/SecurityInterfaceImages.h"

#include "platform/foundation/UserDefaults.h"

#include <QDateTime>

namespace kxtest {

class IdentitySheetTest : public ItemViewTest {
protected:
    void SetUp() override
    {
        ItemViewTest::SetUp();
        clock.advanceMilliseconds(QDateTime::currentMSecsSinceEpoch() - clock.wallMilliseconds());
        SecurityInterfaceImages::install();
        window->Show();
    }
    void TearDown() override
    {
        (void)kx::ns::UserDefaults::standard().removeObjectForKey(
            QString::fromLatin1(identitySelectorWindow2021::kSizeKey));
        (void)kx::ns::UserDefaults::standard().removeObjectForKey(QStringLiteral("Tarnkit.fullColorIconsUse"));
        ItemViewTest::TearDown();
    }
    // A new login keychain each time: nothing left from the case before.
    void keychain(const QStringList& identities, const QStringList& certificatesOnly = {})
    {
        ASSERT_EQ(reinstallSigningKeychain(fixture(QStringLiteral("certs")), identities, certificatesOnly), QString());
    }
};

} // namespace kxtest
