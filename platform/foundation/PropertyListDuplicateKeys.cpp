/*
 * Flattens the structured duplicate-key entries from PropertyListSerialization into one path
 * string each, keeping their order.
 */
#include "platform/foundation/PropertyListDuplicateKeys.h"

#include "platform/foundation/PropertyListSerialization.h"

namespace kx::ns {

QStringList duplicateKeys(const QByteArray& bytes)
{
    QStringList found;
    for (const DuplicateKey& duplicate : PropertyListSerialization::duplicateKeyEntries(bytes)) {
        QString path;
        for (const DuplicateKey::Step& step : duplicate.place) {
            // A dictionary step has index -1, so 0 is a real element: steps a, 0, b give "a[0].b".
            if (step.index >= 0)
                path += QStringLiteral("[%1]").arg(step.index);
            else
                path += (path.isEmpty() ? QString() : QStringLiteral(".")) + step.key;
        }
        // A root key has no steps, hence no leading dot.
        found.append(path.isEmpty() ? duplicate.key : path + QLatin1Char('.') + duplicate.key);
    }
    return found;
}

} // namespace kx::ns
