// The user's own places the state root hands out (StateRoot.h), one row each:
// where it lies (its parent place and its name there), whether nobody else
// may even enter it, whether no entry of an archive, package or disk image
// may land in it (checked whether it exists or not), and whether the
// program's own copies fill it. Every rule about these places reads this
// table, so a place is added here, once, and nowhere else (app/README.md,
// "Adding a state place").
#pragma once

#include <cstddef>

namespace kx::system {

enum class StatePlace {
    Library,            // ~/Library
    Caches,             // ~/Library/Caches
    ApplicationSupport, // ~/Library/Application Support
    Preferences,        // ~/Library/Preferences: the user defaults' files
    Logs,               // ~/Library/Logs: the reports of crashes
    URLHandlers,        // Application Support/kx-url-handlers: the URL-scheme registry
    Automation,         // Application Support/Automation: the automation consents
    RunRecords,         // Caches/RunRecords: sealed records and their key
    TemporaryItems,     // Caches/TemporaryItems: staging folders
    StagingRecords,     // TemporaryItems/Runs: the staging records
    EntitlementsCache,  // Caches/com.tarnwell.kestrix: the entitlements files
    ProgramCaches,      // Caches/com.tarnwell.kestrix4RG2: the GUI's caches (updates)
    DiskRegistry,       // Caches/kestrix-disks: the emulated RAM disks
    SocketFolder,       // Caches/kx4: the URL delivery's socket
    ProgramSupport,     // Application Support/com.tarnwell.kestrix4RG2
    DataFolder,         // ProgramSupport/Kestrix 4 Data
    Aliases,            // DataFolder/Aliases
    HandBack,           // ProgramSupport/HandBack
    PreferencesDomain,  // Preferences/com.tarnwell.kestrix4RG2.plist: the GUI's settings (a file)
    FormerData,         // Application Support/com.tarnwell.kestrix3: the previous version's data
    FormerPreferencesDomain, // Preferences/com.tarnwell.kestrix3.plist: the previous version's settings (a file)
    Trash,              // ~/.Trash: the home volume's Trash and its items' origin records
    Keychains,          // ~/Library/Keychains: the user's keychains, their keys and certificates
    PasswordKeys,       // Keychains/PasswordKeys: the key that seals the stored passwords
    ChosenApplications, // ProgramSupport/Chosen Applications: programs the person allowed from ~/Applications
    HelperPreferencesDomain, // Preferences/com.tarnwell.kxhelper.plist: the helper's settings (a file)
};

struct StatePlaceRow {
    StatePlace place;
    StatePlace parent;  // itself for a place in the home (Library, the Trash)
    const char* name;
    bool closed;        // nobody else may even enter it
    // A closed place of the user's own that others may enter but not write
    // is closed again rather than refused: nobody else could have put
    // anything in it.
    bool closedAgain;
    // No entry of an archive, a package or a disk image lands in it or
    // replaces it, whether it stands yet or not: what the program reads
    // back from it would otherwise be the archive's.
    bool kept;
    // Its content is the program's own copies (staging folders, documents,
    // the attached disks' files), which the program's own tools make in it.
    bool filled;
    // A file, not a folder: never made, kept by its name in its parent.
    bool file = false;
    // Not made by the walk over the kept places: its standing there means
    // something (the previous version's data), so it is kept by name.
    bool leftAlone = false;
};

// Each row lies below one before it in the table, or in the home.
inline constexpr StatePlaceRow kStatePlaces[] = {
    // place                           parent                          name                                closed closedAgain kept filled
    {StatePlace::Library,            StatePlace::Library,            "Library",                          false, false, false, false},
    {StatePlace::Caches,             StatePlace::Library,            "Caches",                           false, false, false, false},
    {StatePlace::ApplicationSupport, StatePlace::Library,            "Application Support",              false, false, false, false},
    {StatePlace::Preferences,        StatePlace::Library,            "Preferences",                      false, false, false, false},
    {StatePlace::Logs,               StatePlace::Library,            "Logs",                             false, false, false, false},
    {StatePlace::URLHandlers,        StatePlace::ApplicationSupport, "kx-url-handlers",                  true,  true,  true,  false},
    {StatePlace::Automation,         StatePlace::ApplicationSupport, "Automation",                       true,  true,  true,  false},
    {StatePlace::RunRecords,         StatePlace::Caches,             "RunRecords",                       true,  false, true,  false},
    {StatePlace::TemporaryItems,     StatePlace::Caches,             "TemporaryItems",                   true,  true,  true,  true},
    {StatePlace::StagingRecords,     StatePlace::TemporaryItems,     "Runs",                             true,  true,  true,  false},
    {StatePlace::EntitlementsCache,  StatePlace::Caches,             "com.tarnwell.kestrix",             false, false, true,  false},
    {StatePlace::ProgramCaches,      StatePlace::Caches,             "com.tarnwell.kestrix4RG2",         true,  true,  true,  false},
    {StatePlace::DiskRegistry,       StatePlace::Caches,             "kestrix-disks",                    true,  false, false, true},
    {StatePlace::SocketFolder,       StatePlace::Caches,             "kx4",                              true,  false, true,  false},
    {StatePlace::ProgramSupport,     StatePlace::ApplicationSupport, "com.tarnwell.kestrix4RG2",         false, false, true,  false},
    {StatePlace::DataFolder,         StatePlace::ProgramSupport,     "Kestrix 4 Data",                   false, false, true,  true},
    {StatePlace::Aliases,            StatePlace::DataFolder,         "Aliases",                          false, false, true,  false},
    {StatePlace::HandBack,           StatePlace::ProgramSupport,     "HandBack",                         true,  true,  true,  false},
    {StatePlace::PreferencesDomain,  StatePlace::Preferences,        "com.tarnwell.kestrix4RG2.plist",   false, false, true,  false, true},
    {StatePlace::FormerData,         StatePlace::ApplicationSupport, "com.tarnwell.kestrix3",            false, false, true,  false, false, true},
    {StatePlace::FormerPreferencesDomain, StatePlace::Preferences,   "com.tarnwell.kestrix3.plist",      false, false, true,  false, true},
    {StatePlace::Trash,              StatePlace::Trash,              ".Trash",                           true,  false, true,  false},
    {StatePlace::Keychains,          StatePlace::Library,            "Keychains",                        false, false, true,  false},
    {StatePlace::PasswordKeys,       StatePlace::Keychains,          "PasswordKeys",                     true,  true,  true,  false},
    {StatePlace::ChosenApplications, StatePlace::ProgramSupport,     "Chosen Applications",              true,  true,  true,  false},
    {StatePlace::HelperPreferencesDomain, StatePlace::Preferences,   "com.tarnwell.kxhelper.plist",      false, false, true,  false, true},
};

inline constexpr const StatePlaceRow& statePlaceRow(StatePlace place)
{
    for (const StatePlaceRow& row : kStatePlaces)
        if (row.place == place)
            return row;
    return kStatePlaces[0];
}

} // namespace kx::system
