// Save As and Move To to another volume put a document package in a new place
// in steps that a kill can cut short. Each is recorded before it begins, in a
// folder of the program's own, and the record goes once the step has ended;
// the next start looks only at what a remaining record names, tells what the
// cut-short step left and puts back an original it had set aside.
//
// Move To to another volume copies under a hidden name beside the new place,
// sets the original aside under a hidden name beside itself, gives the copy
// its name and only then removes the original: at no moment are there two
// packages with the document's name and identifier, so a copy is never
// taken for the original.
#pragma once

#include <QString>
#include <QStringList>

namespace PackageCopyJournal {

enum class Step { SaveAs, MoveTo };

struct Record {
    Step step = Step::SaveAs;
    QString from;     // the package as it was (empty for a first save)
    QString to;       // the package's new place
    QString copying;  // Move To: the copy until it is whole
    QString setAside; // Move To: the original until the copy has its name
};

// "<Application Support>/com.tarnwell.kestrix4RG2/Unfinished Copies".
QString defaultFolder();

// The hidden names a Move To to `to` copies under and sets `from` aside under.
QString copyingNameFor(const QString& to);
QString setAsideNameFor(const QString& from);

// Writes the record into `folder` (made when missing); the record's file, or
// empty with `error` set: the step is then not begun.
QString begin(const QString& folder, const Record& record, QString& error);
// The step ended, done or undone: its record goes.
void end(const QString& recordFile);

// What the steps recorded in `folder` and cut short left, one sentence each;
// a set-aside original whose copy never got its name is put back first.
// Every record looked at goes. Nothing else is changed.
QStringList sweep(const QString& folder);

} // namespace PackageCopyJournal
