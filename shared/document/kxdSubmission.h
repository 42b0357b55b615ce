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
        return textValue(DocumentSettingsKeys::Submission::kCompletionShellScriptPath.key);
    }
    void setCompletionShellScriptPath(const QString& path)
    {
        setTextRule(DocumentSettingsKeys::Submission::kCompletionShellScriptPath.key, path);
    }
    // Always stored, an empty text too.
    QString appleAccountID() const
    {
        return textValue(DocumentSettingsKeys::Submission::kAppleSubmissionAccountID.key);
    }
    void setAppleAccountID(const QString& ID)
    {
        setTextAlways(DocumentSettingsKeys::Submission::kAppleSubmissionAccountID.key, ID);
    }
    quint64 options() const { return quint64(integerValue(DocumentSettingsKeys::Submission::kOptions.key)); }
    void setOptions(quint64 bits) { setUnsigned32Rule(DocumentSettingsKeys::Submission::kOptions.key, bits); }
    QString notarizationAdditional() const
    {
        return textValue(DocumentSettingsKeys::Submission::kNotarizationAdditional.key);
    }
    void setNotarizationAdditional(const QString& text)
    {
        setTextRule(DocumentSettingsKeys::Submission::kNotarizationAdditional.key, text);
    }
    // Bit 1: channel 1 notarized at once; bit 2: channel 2 submitted at once.
    quint64 autoSubmit() const { return quint64(integerValue(DocumentSettingsKeys::Submission::kAutoSubmit.key)); }
    void setAutoSubmit(quint64 channels)
    {
        setUnsigned32Rule(DocumentSettingsKeys::Submission::kAutoSubmit.key, channels);
    }

    // Whether the archives of the document's channel go to Apple unasked
    // (never for channel 8). Raises kx::NilObjectException without a document.
    bool shouldAutoSubmit() const;

    std::shared_ptr<kestrixDocument> document() const { return mdocument.lock(); }
    void setDocument(const std::shared_ptr<kestrixDocument>& document) { mdocument = document; }

private:
    std::weak_ptr<kestrixDocument> mdocument;
};
