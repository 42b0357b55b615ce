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
//
// A record is sealed with this user's key (RecordSeal) and locked while its
// step runs, so the start acts only on a step of this user's that is over:
// one another user or an unpacked archive wrote, or one of a program still
// running, is never acted on.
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

// "~/Library/Caches/RunRecords/copies": closed to everyone else, and a
// folder no extraction, install or image attach writes into.
QString defaultFolder();
// "<Application Support>/com.tarnwell.kestrix4RG2/Unfinished Copies", where
// earlier versions kept their records, without a seal.
QString formerFolder();

// The hidden names a Move To to `to` copies under and sets `from` aside under.
QString copyingNameFor(const QString& to);
QString setAsideNameFor(const QString& from);

// Writes the sealed record into `folder`, which must be `defaultFolder()`
// (made when missing), and holds its lock until `end` or `leave`; the
// record's file, or empty with `error` set: the step is then not begun.
QString begin(const QString& folder, const Record& record, QString& error);
// The step ended, done or undone: its record goes.
void end(const QString& recordFile);
// The step stopped with something the next start should put back: the
// record stays for it, and its lock goes, as a kill would let it go.
void leave(const QString& recordFile);

// What the steps recorded in `folder` and cut short left, one sentence each;
// a set-aside original whose copy never got its name is put back first.
// Every record acted on goes. A record that is not this user's sealed one,
// or that names what no step of its kind makes, is named in one sentence and
// left as it is; one whose step still runs is passed over.
QStringList sweep(const QString& folder);

// The records earlier versions left in `formerFolder()`, one sentence each:
// nothing proves who wrote them, so none is acted on.
QStringList formerRecords();

} // namespace PackageCopyJournal
