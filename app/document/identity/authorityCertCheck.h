// The sheet's background check of the intermediate authorities that signing
// needs: the developer relations intermediate of the expected issue
// (recognised by its serial number) and the Developer ID intermediate (by its
// subject). A run reads the keychains with objects of its own and posts one
// {"errorCount": n} update at its end: every authority certificate that fails
// the trust evaluation counts one, and so does each expected one not found.
#pragma once

#include "platform/core/Thread.h"

class authorityCertCheck : public kx::Thread {
public:
    static constexpr const char* kExpectedSerial = "7CAF690A25B739FE7B9B447AC178C5EE";
    static constexpr const char* kDeveloperIDName = "Developer ID Certification Authority";
    static constexpr const char* kRelationsName = "Apple Worldwide Developer Relations Certification Authority";
    static constexpr const char* kErrorCountKey = "errorCount";

    authorityCertCheck();

    // The count of one run, on the calling thread.
    static int countProblems();
};
