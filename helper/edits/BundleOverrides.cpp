#include "helper/edits/BundleOverrides.h"

#include "helper/edits/EditSupport.h"

#include "shared/bridge/NSMutableArray.h"
#include "shared/bridge/NSMutableDictionary.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/Formatting.h"
#include "shared/kit/LetterCase.h"

#include "platform/core/Clock.h"
#include "platform/core/RuntimeException.h"

#include <QStringList>

namespace kxhelper::edits {

namespace {

// A result text: a first line of a code, ":" and a message, then free lines.
struct ResultText {
    qint64 errorCode = 0;
    QString message;
    QStringList lines;

    explicit ResultText(const QString& text)
    {
        // Every line ends in a line end; a line that would begin at the last
        // line end (a text ending in two of them) is the end, not a line.
        QStringList all = (text.endsWith(QLatin1Char('\n')) ? text : text + QLatin1Char('\n')).split(QLatin1Char('\n'));
        all.removeLast();
        if (all.size() > 1 && all.last().isEmpty())
            all.removeLast();
        const QString first = all.isEmpty() ? QString() : all.takeFirst();
        const qsizetype colon = first.indexOf(QLatin1Char(':'));
        bool ok = false;
        const double code = (colon < 0 ? first : first.left(colon)).trimmed().toDouble(&ok);
        errorCode = ok ? qint64(code) : 0;
        message = colon < 0 ? QString() : first.mid(colon + 1);
        lines = all;
    }
};

} // namespace

std::optional<BundleOverride> overrideForModification(const QString& path, quint64 options, quint64 channel)
{
    const QString main = QStringLiteral("_mainEntitlements");
    switch (options) {
    case 8: return BundleOverride{path, BundleOverride::sign, main};
    case 32: return BundleOverride{path, BundleOverride::ignore, QString()};
    case 128: return BundleOverride{path, BundleOverride::sign, QStringLiteral("_inheritedEntitlements")};
    case 256: return BundleOverride{path, BundleOverride::remove, QString()};
    case 512:
        if (channel == 2)
            return BundleOverride{path, BundleOverride::remove, QString()};
        return std::nullopt;
    case 1024:
        if (channel == 1)
            return BundleOverride{path, BundleOverride::remove, QString()};
        return std::nullopt;
    case 2048: return BundleOverride{path, BundleOverride::ignore, QString()};
    default: return std::nullopt;
    }
}

void applyBundleModifications(const EditRun& run)
{
    QList<BundleOverride> scratch;
    QList<BundleOverride>& overrides = run.hvCustomOverrides ? *run.hvCustomOverrides : scratch;

    const auto modifications = run.document->bundleModifications;
    if (!run.disableOverrides && modifications) {
        const quint64 channel = run.document->channel();
        const std::uint64_t count = modifications->count();
        for (std::uint64_t index = 0; index < count; ++index) {
            const auto entry = Foundation::NSDictionary::fromVariant(modifications->objectAtIndex(qint64(index)));
            if (!entry)
                throw kx::TypeMismatchException(QStringLiteral("A bundle modification is no dictionary"));
            const QString path = entry->value(QStringLiteral("path")).toString();
            const quint64 options = quint64(entry->value(QStringLiteral("options")).toInt64());
            if (const auto override = overrideForModification(path, options, channel))
                overrides.append(*override);
        }
    }

    const QString result = run.overridesApply ? run.overridesApply(overrides)
                                              : QStringLiteral("-1:Overrides not applied as the run has no scan");
    const ResultText reader(result);
    const double seconds = (kx::Clock::current().ticks() - run.actionTimer) / 60.0;
    run.printMessage(QStringLiteral("hv.applyoverrides"), QString::number(reader.errorCode) + QStringLiteral(" : ")
                                                              + reader.message + QStringLiteral(" : ")
                                                              + Tarnkit::formatTimeDuration(seconds, 3));
    for (QString line : reader.lines) {
        if (!run.contentsPath.isEmpty() && Tarnkit::startsWithText(line, run.contentsPath))
            line.remove(0, run.contentsPath.size());
        run.printMessage(QString(), line);
    }
}

} // namespace kxhelper::edits
