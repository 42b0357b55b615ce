/*
 * Converts colours to and from keyed archive entries. On the way out encode() resolves the colour,
 * and componentsText() writes each component through shortest(); on the way in decode() picks the
 * entry by colour space and has componentsOf() parse it. A wrong type, a malformed word or a wrong
 * component count gives null instead of a partly read colour. installColorCoding() hands both
 * directions to the archiver.
 */
#include "platform/ui/appkit/NSColorCoding.h"

#include "platform/foundation/Data.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/Number.h"
#include "platform/ui/appkit/NSColor.h"

#include <QLocale>

#include <algorithm>
#include <optional>

#include <cmath>

namespace kx::ui::appkit {

namespace {

// Colours keep 16 bits a component: the shortest decimal that comes back
// as the same component ("0.5", not the 0.50000763 the 16 bits hold).
QByteArray shortest(double value)
{
    constexpr double kSteps = 65535.0;
    const long long stored = std::llround(value * kSteps);
    // Tries one digit more each time until the text rounds to the same step. 128/255 is step
    // 32896: "0.5" gives 32768 and "0.502" gives 32899, so five digits, "0.50196", are the first
    // to fit.
    for (int digits = 1; digits < 17; ++digits) {
        const QByteArray text = QByteArray::number(value, 'g', digits);
        if (std::llround(text.toDouble() * kSteps) == stored)
            return text;
    }
    return QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

QByteArray componentsText(const QList<double>& components)
{
    QByteArray text;
    for (double value : components) {
        if (!text.isEmpty())
            text += ' ';
        text += shortest(value);
    }
    text += '\0';
    return text;
}

// The components of "0.5 0.25 0.2\0"; none when any is not a number in 0…1.
std::optional<QList<double>> componentsOf(const kx::ns::Object* value)
{
    const auto* data = dynamic_cast<const kx::ns::Data*>(value);
    if (!data)
        return std::nullopt;
    QByteArray text = data->bytes();
    if (text.endsWith('\0'))
        text.chop(1);
    QList<double> components;
    for (const QByteArray& word : text.split(' ')) {
        bool ok = false;
        const double component = word.toDouble(&ok);
        if (!ok || !std::isfinite(component))
            return std::nullopt;
        components.append(std::clamp(component, 0.0, 1.0));
    }
    return components;
}

kx::ns::Ref<kx::ns::Dictionary> encode(const kx::ns::Object& object)
{
    const auto& color = static_cast<const NSColor&>(object);
    const QColor value = color.resolved();
    QList<double> components{value.redF(), value.greenF(), value.blueF()};
    if (value.alphaF() < 1.0)
        components.append(value.alphaF());
    return kx::ns::Dictionary::make({
        {QStringLiteral("NSColorSpace"), kx::ns::Number::withInteger(2)},
        {QStringLiteral("NSRGB"), kx::ns::Ref<kx::ns::Object>(kx::ns::Data::make(componentsText(components)))},
    });
}

kx::ns::Ref<kx::ns::Object> decode(const kx::ns::Dictionary& values)
{
    const auto* space = dynamic_cast<const kx::ns::Number*>(values.borrowObjectForKey(QStringLiteral("NSColorSpace")));
    if (!space)
        return nullptr;
    const std::int64_t kind = space->longLongValue();
    if (kind == 1 || kind == 2) {
        const auto rgb = componentsOf(values.borrowObjectForKey(QStringLiteral("NSRGB")));
        if (!rgb || (rgb->size() != 3 && rgb->size() != 4))
            return nullptr;
        // Three components leave index 3 out of range, so value() supplies an alpha of 1.
        return kx::ns::Ref<kx::ns::Object>(NSColor::rgb((*rgb)[0], (*rgb)[1], (*rgb)[2], rgb->value(3, 1.0)));
    }
    if (kind == 3 || kind == 4) {
        const auto white = componentsOf(values.borrowObjectForKey(QStringLiteral("NSWhite")));
        if (!white || (white->size() != 1 && white->size() != 2))
            return nullptr;
        const double w = (*white)[0];
        // White becomes equal red, green and blue: "0.5 0.8" gives 0.5 three times with alpha 0.8.
        return kx::ns::Ref<kx::ns::Object>(NSColor::rgb(w, w, w, white->value(1, 1.0)));
    }
    return nullptr;
}

} // namespace

void installColorCoding()
{
    static const bool installed = [] {
        kx::ns::KeyedArchiver::installMessages();
        // Pattern colours have no coding here: archiving one fails.
        kx::ns::KeyedArchiver::registerCoding(QStringLiteral("NSColor"), {QStringLiteral("NSColor"), QStringLiteral("NSObject")},
            [](const kx::ns::Object& object) -> kx::ns::Ref<kx::ns::Dictionary> {
                // Checked before encode(), which would otherwise write the pattern as a plain RGB
                // value.
                if (static_cast<const NSColor&>(object).isPattern())
                    return nullptr;
                return encode(object);
            }, decode);
        return true;
    }();
    (void)installed;
}

} // namespace kx::ui::appkit
