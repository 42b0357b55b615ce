// The checks of the pre-flight areas, as the areas' table names them: one
// per area, each called on the checking thread for that area's row. The
// table sees the checks only through this view, so it needs neither the
// checking thread that runs them nor its friendship; the thread implements
// the view, and only the thread calls them (tests and benchmarks stand in
// for single checks by overriding the thread's).
#pragma once

class AreaChecks {
public:
    virtual ~AreaChecks() = default;

    virtual void checkTools() = 0;
    virtual void checkDestDisk() = 0;
    virtual void checkDestFolder() = 0;
    virtual void checkBundleStructure() = 0;
    virtual void checkInfoPlist() = 0;
    virtual void checkCodesigning() = 0;
    virtual void checkProvisionProfile() = 0;
    virtual void checkEntitlements() = 0;
    virtual void checkIcon() = 0;
    virtual void checkExecutables() = 0;
    virtual void checkSymlinks() = 0;
    virtual void checkPacking() = 0;
    virtual void checkSubmission() = 0;
};
