// An emulated Mac for the notary tools: the certificate kit's root among the
// system's anchors, the Developer ID and installer identities in the login
// keychain, the kit's time-stamp authority and notary, and a notary service
// account. Apps are the sample application signed inside-out by the codesign
// stand-in and zipped by the ditto stand-in, as the wrap does it.
#pragma once

#include "tests/platform/tools/ToolTest.h"

namespace notarytest {

inline constexpr const char* kAppleId = "dev@example.com";
inline constexpr const char* kPassword = "abcd-efgh-ijkl-mnop";
inline constexpr const char* kTeam = "A1B2C3D4E5";
inline constexpr const char* kDeveloperId = "Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)";

class NotaryTest : public kxtest::ToolTest {
protected:
    void SetUp() override;

    // build/bin/kx-notary with `input` on standard input; asserts success.
    kxtest::ProgramResult admin(const QStringList& arguments, const QByteArray& input = {});
    // The tools through xcrun, as the client runs them.
    kxtest::ProgramResult xcrun(const QStringList& arguments, const kxtest::RunOptions& options = {});

    // The sample app signed for distribution: runtime and time stamp unless
    // `defective`, which signs without the runtime and with get-task-allow.
    QString signedApp(const QString& name, bool defective = false);
    // ditto -c -k --keepParent of `item` into the scratch folder.
    QString zipped(const QString& item, const QString& zipName);
    // A product archive of `app` signed with the named identity.
    QString package(const QString& app, const QString& identity, const QString& name);

    // notarytool's credentials, the password on standard input.
    QStringList credentials() const;
    kxtest::RunOptions passwordInput() const;
    // Submits with notarytool; the submission id.
    QString submit(const QString& archive);
    QString serviceFolder() { return sandbox().home() + "/.kx-notary-service"; }
};

} // namespace notarytest
