/*
 * Cuts XML property lists out of mixed tool output, makes dictionaries of them, and turns reported
 * failures into advice for the user. Both convert functions fold the output once into a Scan and
 * step through it with readPiece, which moves the position on only past a piece that parsed.
 * extractErrorInformation reads the first product error of such a dictionary and gets its advice
 * by number from adviceForCode. Failures named in words go through adviceForToolOutput instead,
 * which draws on the same advice texts.
 */
#include "app/progress/jobs/ToolResults.h"

#include "shared/kit/FoundationConversions.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Null.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"

namespace workplace {

namespace {

const QString kEndMarker = QStringLiteral("</plist>");

// Only ASCII letters fold: the markers are ASCII, and folding them alone keeps
// every position of the folded text the position in the output.
QString foldAscii(const QString& text)
{
    QString folded = text;
    for (QChar& c : folded) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z')
            c = QChar(char16_t(u + 32));
    }
    return folded;
}

// Positions are found in `folded` but the piece is cut from `output`, so the parser sees the
// original letter case. The two markers are folded as well, since the header holds capitals such
// as DOCTYPE that would otherwise never match.
struct Scan {
    QString output;
    QString folded;
    QString header;
    QString end;
};

Scan makeScan(const QString& output)
{
    return {output, foldAscii(output), foldAscii(propertyListHeader()), foldAscii(kEndMarker)};
}

// NoHeader is the normal end of a scan, Failed a piece that was begun but could not be read.
// convertAltoolResultToDictionaries depends on the difference; convertResultToDictionary treats
// both as an error.
enum class PieceResult { NoHeader, Failed, Parsed };

// One piece from `from`; on success `from` moves past its end marker.
PieceResult readPiece(const Scan& scan, qsizetype& from, std::shared_ptr<Foundation::NSDictionary>& dictionary)
{
    const qsizetype start = scan.folded.indexOf(scan.header, from);
    if (start < 0)
        return PieceResult::NoHeader;
    // Searched from the header and not from `from`, so a stray end marker in the log lines before
    // the header is not taken for this piece's end.
    qsizetype end = scan.folded.indexOf(scan.end, start);
    if (end < 0)
        return PieceResult::Failed;
    // From here `end` is the position just past the marker, which has 8 characters: found at 500,
    // it gives 508. The piece then includes its closing tag, and the next search starts at 508.
    end += kEndMarker.size();
    kx::ns::Ref<kx::ns::Error> parseError;
    const auto object = Foundation::NSDictionaryFromString(scan.output.mid(start, end - start), false, 100, parseError);
    if (!object)
        return PieceResult::Failed;
    dictionary = std::make_shared<Foundation::NSDictionary>(object.get(), true);
    from = end;
    return PieceResult::Parsed;
}

} // namespace

QString kErrorUnableToProcessResult(const QString& language)
{
    return kErrorUnableToProcessResultText.text(language);
}

QString propertyListHeader()
{
    // There is no line feed after the last tag, so the body may follow it directly or on a new
    // line.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                          "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                          "<plist version=\"1.0\">");
}

std::shared_ptr<Foundation::NSDictionary> convertResultToDictionary(const QString& output, QString& error)
{
    const Scan scan = makeScan(output);
    qsizetype from = 0;
    std::shared_ptr<Foundation::NSDictionary> dictionary;
    // Anything after the first piece is ignored, even a broken second one.
    if (readPiece(scan, from, dictionary) != PieceResult::Parsed) {
        error = kErrorUnableToProcessResult();
        return nullptr;
    }
    return dictionary;
}

QList<std::shared_ptr<Foundation::NSDictionary>> convertAltoolResultToDictionaries(const QString& output,
                                                                                  QString& error)
{
    QList<std::shared_ptr<Foundation::NSDictionary>> dictionaries;
    const Scan scan = makeScan(output);
    qsizetype from = 0;
    // Each parsed piece moves `from` past its end marker, so the search gets further every time
    // round and the loop ends at the latest when no header is left.
    for (;;) {
        std::shared_ptr<Foundation::NSDictionary> dictionary;
        switch (readPiece(scan, from, dictionary)) {
        case PieceResult::NoHeader:
            return dictionaries;
        case PieceResult::Failed:
            error = kErrorUnableToProcessResult();
            return dictionaries;
        case PieceResult::Parsed:
            dictionaries.append(dictionary);
            break;
        }
    }
}

namespace {

// A key that is missing and a key that holds a Null object both count as not present.
bool present(const kx::ns::Dictionary& dictionary, const QString& key)
{
    const auto value = dictionary.objectForKey(key);
    return value && !dynamic_cast<const kx::ns::Null*>(value.get());
}

// The result refers into `object`, so the caller has to hold the object for as long as it uses the
// dictionary. A null pointer fails the cast too and raises the exception.
const kx::ns::Dictionary& asDictionary(const kx::ns::Object* object, const char* what)
{
    const auto* dictionary = dynamic_cast<const kx::ns::Dictionary*>(object);
    if (!dictionary)
        throw kx::TypeMismatchException(QStringLiteral("%1 is not a dictionary").arg(QLatin1String(what)));
    return *dictionary;
}

// The framework's conversions: numbers by value, text read as a number.
qint64 integerValue(const kx::ns::Object* object)
{
    // The text " 1048 " gives 1048. Text that is not a whole number gives 0, as does a value of
    // another kind, and adviceForCode has no advice for 0.
    if (const auto* number = dynamic_cast<const kx::ns::Number*>(object))
        return number->longLongValue();
    if (const auto* text = dynamic_cast<const kx::ns::String*>(object))
        return text->value().trimmed().toLongLong();
    return 0;
}

// A value that is not text is shown by its description; a null pointer gives a null string.
QString textValue(const kx::ns::Object* object)
{
    if (const auto* text = dynamic_cast<const kx::ns::String*>(object))
        return text->value();
    return object ? object->description() : QString();
}

} // namespace

std::shared_ptr<kxErrorObject> extractErrorInformation(const Foundation::NSDictionary& result, const QString& type)
{
    const kx::ns::Dictionary* top = result.nativeDictionary();
    if (!top || !present(*top, QStringLiteral("product-errors")))
        return nullptr;
    // Held in a local because `errors` points into it; firstObject and infoObject below are kept
    // for the same reason.
    const auto errorsObject = top->objectForKey(QStringLiteral("product-errors"));
    const auto* errors = dynamic_cast<const kx::ns::Array*>(errorsObject.get());
    if (!errors)
        throw kx::TypeMismatchException(QStringLiteral("product-errors is not an array"));
    // For a result that has "product-errors" but nothing usable in it: an empty list, or a first
    // entry without a code or a message. The caller still gets a record, since null would mean
    // that no error was reported.
    const auto unreadable = [&] {
        return std::make_shared<kxErrorObject>(-1, type, kErrorUnableToProcessResult(), QString(), QString());
    };
    if (errors->count() == 0)
        return unreadable();
    const auto firstObject = errors->objectAtIndex(0);
    const kx::ns::Dictionary& first = asDictionary(firstObject.get(), "product-errors[0]");
    if (!present(first, QStringLiteral("code")) || !present(first, QStringLiteral("message")))
        return unreadable();
    const qint64 code = integerValue(first.objectForKey(QStringLiteral("code")).get());
    QString message = textValue(first.objectForKey(QStringLiteral("message")).get());
    if (present(first, QStringLiteral("userInfo"))) {
        const auto infoObject = first.objectForKey(QStringLiteral("userInfo"));
        const kx::ns::Dictionary& info = asDictionary(infoObject.get(), "userInfo");
        if (present(info, QStringLiteral("NSLocalizedFailureReason"))) {
            // The longer text is shown. A message of 7 characters gives way to a reason of 40,
            // while at equal length the message stays.
            const QString reason = textValue(info.objectForKey(QStringLiteral("NSLocalizedFailureReason")).get());
            if (message.size() < reason.size())
                message = reason;
        }
    }
    auto record = std::make_shared<kxErrorObject>(code, type, message, QString(), QString());
    record->resolution = adviceForCode(code);
    return record;
}

namespace {

QString quoted(const char* text)
{
    return QLatin1Char('"') + QLatin1String(text) + QLatin1Char('"');
}

// The advice texts, each once: altool's codes and notarytool's words lead to
// the same text for the same failure.
QString signAgreements()
{
    return QStringLiteral("Visit ") + quoted(kAppleDeveloperAccountURL) + QStringLiteral(" and ")
           + quoted(kAppStoreConnectAgreementsURL) + QStringLiteral(" to sign agreements.");
}

QString checkCredentials()
{
    return QStringLiteral(
        "Check connection & ensure username is a developer account e-mail, password is app specific password.");
}

QString tryAgainLater()
{
    return QStringLiteral("Internal Apple error, try again later.");
}

QString checkConnection()
{
    return QStringLiteral("Check your connection to ") + QLatin1String(kAppleDomain) + QStringLiteral(" servers.");
}

QString replaceRevokedCertificate()
{
    return QStringLiteral("Delete the revoked certificate and download a new one from ")
           + QLatin1String(kAppleCertificatesURL);
}

QString increaseBuildNumber()
{
    return QStringLiteral("Increase the build number in your application and wrap again. This is known as "
                          "\"Non-Release Version\" in Rado.");
}

QString registerApplication()
{
    return QStringLiteral("Please visit appstoreconnect and register the application with Apple.");
}

} // namespace

QString adviceForCode(qint64 code)
{
    // The sign is part of the code: -1011 leads to the connection advice, 1011 to none.
    switch (code) {
    case 1048:
    case -19208:
        return signAgreements();
    case -22016:
        return checkCredentials();
    case 1519:
        return tryAgainLater();
    case -20101:
    case -1011:
        return checkConnection();
    case 1091:
        return replaceRevokedCertificate();
    case -18000:
        return increaseBuildNumber();
    case 1190:
        return registerApplication();
    default:
        return {};
    }
}

QString adviceForToolOutput(const QString& output)
{
    // notarytool names its failures in words, where altool gave a code. Its
    // log's issues are looked up here too, so advice for a failure named only
    // there is one more row, with no code of its own.
    static const struct {
        // Looked for anywhere in the output, with letter case respected. The entry ending in "5"
        // is a prefix and so covers 500 and 503 alike.
        const char* said;
        QString advice;
    } known[] = {
        {"HTTP status code: 401", checkCredentials()},
        {"HTTP status code: 403", signAgreements()},
        {"HTTP status code: 5", tryAgainLater()},
        {"HTTPClientError.connectTimeout", checkConnection()},
    };
    // The first row that matches decides, so the order of the table matters when an output
    // contains several of the phrases.
    for (const auto& failure : known)
        if (output.contains(QLatin1String(failure.said)))
            return failure.advice;
    return {};
}

bool serviceDidNotAnswer(const QString& output)
{
    // The same phrase stands in the table of adviceForToolOutput; the two have to be changed
    // together, or the words and the advice for a time-out come apart.
    return output.contains(QLatin1String("HTTPClientError.connectTimeout"));
}

QString toolFailureInWords(const QString& output)
{
    if (serviceDidNotAnswer(output))
        return QStringLiteral("Apple's notary service did not answer: the connection timed out.");
    return {};
}

QString adviceForLogIssues(const QStringList& messages)
{
    // Several issues often share one cause: its advice stands once.
    QStringList advice;
    // Compared by advice, not by message: issues with status 401, 403 and 401 again give two
    // lines, credentials first and agreements second. Issues without advice add no line.
    for (const QString& message : messages) {
        const QString text = adviceForToolOutput(message);
        if (!text.isEmpty() && !advice.contains(text))
            advice.append(text);
    }
    return advice.join(u'\n');
}

} // namespace workplace
