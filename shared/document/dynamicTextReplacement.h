// The token replacer: fills "$(bundleName)", "$(channel)" and the other text
// tokens of settings texts, from a document and its source application
// (document mode) or from an application that was already processed
// (wrapped mode, chosen whenever wrappedApplication is set).
//
// Tokens are replaced in a fixed order, each only when it occurs, so a value
// that holds a later token is filled again by that later step while one that
// holds an earlier token keeps it. A token whose source is missing stays in
// the text; a token whose value is blank goes, with one space before it.
//
// A document owns the replacer it makes for itself, which holds that
// document only weakly so that neither keeps the other alive; any other
// replacer given a document keeps it alive.
#pragma once

#include "shared/document/DocumentSourceApplication.h"

#include "platform/core/DateTime.h"

#include <QString>

#include <functional>
#include <memory>
#include <utility>

class kestrixDocument;

class dynamicTextReplacement {
public:
    // currentDate is the local date and time of construction.
    dynamicTextReplacement();
    virtual ~dynamicTextReplacement() = default;

    // The text with its tokens filled; a non-empty `architectures` is the
    // value of "$(bundleArch)". Document mode without a document raises
    // kx::NilObjectException.
    virtual QString replace(const QString& text, const QString& architectures);
    // True when the text holds "$(" or "${".
    virtual bool needsReplacing(const QString& text) const;
    // The short version and the build that "$(bundleVerString)" and
    // "$(bundleVersion)" stand for in document mode, shaped by the document's
    // version-number format. Raises kx::NilObjectException without a document.
    virtual std::pair<QString, QString> versionStrings();
    virtual QString replaceFromDocument(const QString& text, const QString& architectures);
    virtual QString replaceFromWrappedApplication(const QString& text, const QString& architectures);
    // As replace() with no architectures, every inserted value encoded for an
    // XML document.
    virtual QString replaceWithXMLEncoding(const QString& text);
    // The architectures processing keeps, space-separated: the wrapped
    // application's as they are; in document mode the source application's
    // that the channel's allowed list names, or all of them when it names
    // none. Raises kx::NilObjectException without the application.
    virtual QString architectureValues();

    std::shared_ptr<kestrixDocument> document() const;
    // With `owning` false the link is weak (a document's own replacer).
    void setDocument(const std::shared_ptr<kestrixDocument>& document, bool owning = true);

    // When set, every replacement reads the processed application.
    std::shared_ptr<DocumentSourceApplication> wrappedApplication;
    kx::DateTime currentDate;

    // Fills the custom version templates from the parts of `version`
    // ("$1" to "$5", "!" and "w" markers).
    static void formatVersionNumberViaCustomTemplate(const QString& version, const QString& shortTemplate,
                                                     const QString& buildTemplate, QString& shortVersion,
                                                     QString& build);

    // Called each time document mode runs without a source application, before
    // the tokens that need one are skipped. The console helper reports it on
    // its output; by default nothing happens. An empty function removes it.
    static void setMissingSourceHandler(std::function<void()> handler);

protected:
    // Replaces every occurrence of `token` (letter case ignored) by `value`; a
    // blank value also takes one space before the token with it.
    QString smartReplace(const QString& text, const QString& token, const QString& value) const;

    bool useXMLEncoding = false;

private:
    QString documentArchitectureWord(kestrixDocument& owner);

    std::shared_ptr<kestrixDocument> m_ownedDocument;
    std::weak_ptr<kestrixDocument> mDocument;
};
