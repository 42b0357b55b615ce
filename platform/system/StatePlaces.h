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
    ProgramCaches,      // Caches/<the program's identifier>: the GUI's caches (updates)
    DiskRegistry,       // Caches/kestrix-disks: the emulated RAM disks
    SocketFolder,       // Caches/kx4: the URL delivery's socket
    ProgramSupport,     // Application Support/<the program's identifier>: its data, receipts, restored windows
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

// What the program's own copies make in a place they fill: its items (a
// document in the data folder), or only what lies within its items (a staging
// folder in the temporary items, made by the program before anything is
// copied into it). A copy lands nowhere else in a kept place, and never in a
// place of its own row within it (their records, the aliases).
enum class Filled : unsigned char { No, Items, WithinItems };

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
    // the attached disks' files), which the program's own tools make in it:
    // the archive guard lets such a copy through (Filled).
    Filled filled;
    // A file, not a folder: never made, kept by its name in its parent.
    bool file = false;
    // Not made by the walk over the kept places: its standing there means
    // something (the previous version's data), so it is kept by name.
    bool leftAlone = false;
    // Named after the running program's bundle identifier once the program
    // says it (StateRoot::nameProgramPlaces); `name` until then.
    bool program = false;
};

// Each row lies below one before it in the table, or in the home.
inline constexpr StatePlaceRow kStatePlaces[] = {
    // place                           parent                          name                                closed closedAgain kept filled
    {StatePlace::Library,            StatePlace::Library,            "Library",                          false, false, false, Filled::No},
    {StatePlace::Caches,             StatePlace::Library,            "Caches",                           false, false, false, Filled::No},
    {StatePlace::ApplicationSupport, StatePlace::Library,            "Application Support",              false, false, false, Filled::No},
    {StatePlace::Preferences,        StatePlace::Library,            "Preferences",                      false, false, false, Filled::No},
    {StatePlace::Logs,               StatePlace::Library,            "Logs",                             false, false, false, Filled::No},
    {StatePlace::URLHandlers,        StatePlace::ApplicationSupport, "kx-url-handlers",                  true,  true,  true,  Filled::No},
    {StatePlace::Automation,         StatePlace::ApplicationSupport, "Automation",                       true,  true,  true,  Filled::No},
    {StatePlace::RunRecords,         StatePlace::Caches,             "RunRecords",                       true,  false, true,  Filled::No},
    {StatePlace::TemporaryItems,     StatePlace::Caches,             "TemporaryItems",                   true,  true,  true,  Filled::WithinItems},
    {StatePlace::StagingRecords,     StatePlace::TemporaryItems,     "Runs",                             true,  true,  true,  Filled::No},
    {StatePlace::EntitlementsCache,  StatePlace::Caches,             "com.tarnwell.kestrix",             false, false, true,  Filled::No},
    {StatePlace::ProgramCaches,      StatePlace::Caches,             "com.tarnwell.kestrix4RG2",         true,  true,  true,  Filled::No, false, false, true},
    {StatePlace::DiskRegistry,       StatePlace::Caches,             "kestrix-disks",                    true,  false, false, Filled::WithinItems},
    {StatePlace::SocketFolder,       StatePlace::Caches,             "kx4",                              true,  false, true,  Filled::No},
    {StatePlace::ProgramSupport,     StatePlace::ApplicationSupport, "com.tarnwell.kestrix4RG2",         false, false, true,  Filled::No, false, false, true},
    {StatePlace::DataFolder,         StatePlace::ProgramSupport,     "Kestrix 4 Data",                   false, false, true,  Filled::Items},
    {StatePlace::Aliases,            StatePlace::DataFolder,         "Aliases",                          false, false, true,  Filled::No},
    {StatePlace::HandBack,           StatePlace::ProgramSupport,     "HandBack",                         true,  true,  true,  Filled::No},
    {StatePlace::PreferencesDomain,  StatePlace::Preferences,        "com.tarnwell.kestrix4RG2.plist",   false, false, true,  Filled::No, true},
    {StatePlace::FormerData,         StatePlace::ApplicationSupport, "com.tarnwell.kestrix3",            false, false, true,  Filled::No, false, true},
    {StatePlace::FormerPreferencesDomain, StatePlace::Preferences,   "com.tarnwell.kestrix3.plist",      false, false, true,  Filled::No, true},
    {StatePlace::Trash,              StatePlace::Trash,              ".Trash",                           true,  false, true,  Filled::No},
    {StatePlace::Keychains,          StatePlace::Library,            "Keychains",                        false, false, true,  Filled::No},
    {StatePlace::PasswordKeys,       StatePlace::Keychains,          "PasswordKeys",                     true,  true,  true,  Filled::No},
    {StatePlace::ChosenApplications, StatePlace::ProgramSupport,     "Chosen Applications",              true,  true,  true,  Filled::No},
    {StatePlace::HelperPreferencesDomain, StatePlace::Preferences,   "com.tarnwell.kxhelper.plist",      false, false, true,  Filled::No, true},
};

inline constexpr const StatePlaceRow& statePlaceRow(StatePlace place)
{
    for (const StatePlaceRow& row : kStatePlaces)
        if (row.place == place)
            return row;
    return kStatePlaces[0];
}

} // namespace kx::system
