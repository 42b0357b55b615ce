// The data folder: where the GUI keeps the project documents it makes for
// applications and the index from a bundle identifier to its document. Its
// place is one user default ("dataRepositryURL", in the URL form the defaults
// store); the console helper reads the same key and the same index, so the
// layout below is shared with it:
//   Aliases/<bundle identifier>   alias file to the application's document
//   Documents/<name>.kx4          documents the GUI made itself
//   Last-Sources/<document UUID>  symbolic link to the last source application
// Nothing is cached: every call reads the key and looks at the disk again, so
// a moved folder is noticed at the next access (which may ask the user).
//
// Also here: the one-way upgrade of the older layout (one folder per bundle
// identifier holding "document alias" and the documents), and the lookup of
// the previous product generation's data. Main thread only.
#pragma once

#include "shared/kit/DataFolderSetting.h"

#include "platform/core/FileItem.h"

#include <QString>

class DocumentSourceApplication;

namespace AppDataFolder {

// The GUI's bundle identifier: its defaults domain and its folder in
// Application Support (the helper uses the same).
inline const QString& kGUIIdentifier = DataFolderSetting::kDomain;
inline const QString& kDataFolderKey = DataFolderSetting::kKey;
inline const QString kDataFolderMoved = QStringLiteral("com.tarnwell.kestrix4.dataFolderMoved");

// The data folder. A stored place that is gone (or is no folder) asks the
// user through the installed Interaction: use the default, choose a folder,
// or cancel (default, key kept). The default folder and its parent are made.
kx::FileItem dataFolder();
// Stores the folder (a none item removes the key) and posts kDataFolderMoved
// with the folder (none: an empty value). Neither creates nor checks.
void setDataFolder(const kx::FileItem& folder);

// Children of the data folder, existing or not; nothing is made.
kx::FileItem dataAliasesFolder();
kx::FileItem dataDocumentsFolder();
kx::FileItem dataLastSourcesFolder();

// Whether the identifier can name an index entry: one path component, not
// empty, no "/" or NUL, not "." or "..".
bool isIndexableIdentifier(const QString& identifier);

// Registers `document` as the project document of `identifier`: true at once
// when the entry already points there; otherwise the entry is replaced. False
// with the system's reason in `errorText` when the alias cannot be written,
// or with a message when the identifier cannot name an entry.
bool setDocumentForIdentifier(const kx::FileItem& document, const QString& identifier, QString& errorText);

// The application's project document: through the index (an unresolved alias
// or one into a Trash gives a remark in `errorText`), then, unless
// `aliasOnly`, the first document in "Documents" whose name, without ".debug"
// and its extension, equals the application's. None when nothing matches.
kx::FileItem documentForApplication(DocumentSourceApplication& application, QString& errorText, bool aliasOnly);
// The bundle identifiers whose index entry leads to `document`, in name order.
QStringList identifiersForDocument(const kx::FileItem& document);
// The search by name alone, over the name an application would have, for callers
// that have no application object (and the benchmark).
kx::FileItem documentNamed(const QString& applicationName);

// A free place in "Documents" for a new document named after `name` (its last
// extension dropped): base.kx4, else base (1).kx4, base (2).kx4, ...
kx::FileItem documentForApplicationName(const QString& name);

// Converts an older layout; true when the folder is (now) in the current one.
// False with the system's reason when an old folder cannot be deleted. Only a
// directory holding "document alias" counts as an old per-identifier folder.
// A failed move raises kx::IOException.
bool upgradeDocumentStructure(QString& errorText);

// The previous generation's data item for the bundle identifier, or none.
// `errorText` is cleared first and set only when Application Support is
// unavailable.
kx::FileItem kestrix3Datafile(const QString& bundleIdentifier, QString& errorText);

} // namespace AppDataFolder
