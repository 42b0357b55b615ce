// Reading what the submission tools print: XML property lists in their
// property-list output format, often between log lines and sometimes several
// in one output, and the error report inside Apple's result dictionary.
//
// A property list is found by the exact header the property-list writer emits
// (three lines joined by LF; other spacing or CR line ends are not it) up to
// the next "</plist>", both found without regard to letter case. These
// functions keep no state: the pre-flight checking thread calls them too.
#pragma once

#include "shared/document/kxErrorObject.h"
#include "shared/kit/NSDictionary.h"

#include "platform/core/LocalizedText.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace workplace {

inline constexpr kx::LocalizedText kErrorUnableToProcessResultText{"workplace.kErrorUnableToProcessResult",
                                                                  "Unable to process the result, please see the log"};
QString kErrorUnableToProcessResult(const QString& language = {});

// The header a property-list writer puts before the body.
QString propertyListHeader();

// The first property list of the output, or null with `error` set to
// kErrorUnableToProcessResult (left alone on success).
std::shared_ptr<Foundation::NSDictionary> convertResultToDictionary(const QString& output, QString& error);
// Every property list of the output in order. No header at all: empty, `error`
// unchanged. A header without its end or a piece that does not parse stops the
// scan with `error` set; what was read before it is returned.
QList<std::shared_ptr<Foundation::NSDictionary>> convertAltoolResultToDictionaries(const QString& output,
                                                                                  QString& error);

// The first entry of "product-errors" as an error record with advice for the
// known codes; null when the result has no "product-errors". A value of the
// wrong kind raises kx::TypeMismatchException.
std::shared_ptr<kxErrorObject> extractErrorInformation(const Foundation::NSDictionary& result, const QString& type);

// The advice for one of Apple's error codes; empty for codes without any.
QString adviceForCode(qint64 code);
// The advice for a failure the submission tools name only in words (an
// HTTP status, a connection time-out): that of altool's code for it; empty
// for any other output.
QString adviceForToolOutput(const QString& output);
// A failure the submission tools name by an internal error name (a
// connection time-out) in words for the user; empty for any other output,
// which is shown as the tool wrote it.
QString toolFailureInWords(const QString& output);
// Whether the output says the service was not reached or did not answer.
bool serviceDidNotAnswer(const QString& output);

// The advice for the issues of notarytool's log, each issue's message looked
// up as the tools' words are: each advice once, in the order of the issues,
// one a line; empty when no issue has any.
QString adviceForLogIssues(const QStringList& messages);

// Addresses named in the advice texts (settings of the build).
inline constexpr const char* kAppleDeveloperAccountURL = "https://developer.apple.com/account";
inline constexpr const char* kAppStoreConnectAgreementsURL = "https://appstoreconnect.apple.com/agreements";
inline constexpr const char* kAppleCertificatesURL = "https://developer.apple.com/account/resources/certificates/list";
inline constexpr const char* kAppleDomain = "apple.com";

} // namespace workplace
