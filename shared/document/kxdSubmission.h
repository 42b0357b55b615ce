// What happens to the archives once they are made: the submission account,
// the channels submitted automatically, extra notarization arguments, the
// completion script and the completion, logging and encryption option bits.
#pragma once

#include "shared/document/DocumentDictionary.h"
#include "shared/document/DocumentSettingsKeys.h"

#include <memory>

class kestrixDocument;

class kxdSubmission : public DocumentDictionary {
public:
    // Option bits.
    static constexpr quint64 kShowInFinder = 1;
    static constexpr quint64 kDoNotRunScript = 2;
    static constexpr quint64 kCompleteResponsesInLog = 4;
    static constexpr quint64 kEncryptionExempt = 8;
    static constexpr quint64 kEncryptionNo = 16;

    // Wraps a stored dictionary as it is, or a new empty one; no defaults.
    explicit kxdSubmission(kx::ns::Object* handle = nullptr);

    QString completionShellScriptPath() const
    {
        return value(DocumentSettingsKeys::Submission::kCompletionShellScriptPath).toString();
    }
    void setCompletionShellScriptPath(const QString& path)
    {
        set(DocumentSettingsKeys::Submission::kCompletionShellScriptPath, path);
    }
    // Always stored, an empty text too.
    QString appleAccountID() const
    {
        return value(DocumentSettingsKeys::Submission::kAppleSubmissionAccountID).toString();
    }
    void setAppleAccountID(const QString& ID)
    {
        set(DocumentSettingsKeys::Submission::kAppleSubmissionAccountID, ID);
    }
    quint64 options() const { return quint64(value(DocumentSettingsKeys::Submission::kOptions).toInt64()); }
    void setOptions(quint64 bits) { set(DocumentSettingsKeys::Submission::kOptions, bits); }
    QString notarizationAdditional() const
    {
        return value(DocumentSettingsKeys::Submission::kNotarizationAdditional).toString();
    }
    void setNotarizationAdditional(const QString& text)
    {
        set(DocumentSettingsKeys::Submission::kNotarizationAdditional, text);
    }
    // Bit 1: channel 1 notarized at once; bit 2: channel 2 submitted at once.
    quint64 autoSubmit() const { return quint64(value(DocumentSettingsKeys::Submission::kAutoSubmit).toInt64()); }
    void setAutoSubmit(quint64 channels)
    {
        set(DocumentSettingsKeys::Submission::kAutoSubmit, channels);
    }

    // Whether the archives of the document's channel go to Apple unasked
    // (never for channel 8). Raises kx::NilObjectException without a document.
    bool shouldAutoSubmit() const;

    std::shared_ptr<kestrixDocument> document() const { return mdocument.lock(); }
    void setDocument(const std::shared_ptr<kestrixDocument>& document) { mdocument = document; }

private:
    std::weak_ptr<kestrixDocument> mdocument;
};
