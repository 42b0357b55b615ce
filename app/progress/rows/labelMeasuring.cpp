#include "app/progress/rows/labelMeasuring.h"

#include "platform/foundation/Class.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/appkit/NativeView.h"

#include <QFontMetricsF>
#include <QLabel>

#include <algorithm>
#include <cmath>

namespace labelMeasuring {

std::atomic<std::int64_t> count{0};

namespace {

QString shownText(const QWidget* view)
{
    const auto* label = qobject_cast<const QLabel*>(view);
    return label ? label->text() : QString();
}

QVariant intrinsic(kx::ns::Handle receiver, const QByteArray&, const QVariantList&)
{
    QWidget* view = kx::ui::appkit::viewOfHandle(receiver);
    if (!view)
        return QVariant::fromValue(QSizeF());
    const QFontMetricsF metrics(view->font());
    // One line: the widest line the text has, plus the label's inner margins.
    qreal width = 0;
    for (const QString& line : shownText(view).split(u'\n'))
        width = std::max(width, metrics.horizontalAdvance(line));
    return QVariant::fromValue(QSizeF(std::ceil(width) + 4, std::ceil(metrics.height())));
}

QVariant fits(kx::ns::Handle receiver, const QByteArray&, const QVariantList& arguments)
{
    QWidget* view = kx::ui::appkit::viewOfHandle(receiver);
    if (!view)
        return QVariant::fromValue(QSizeF());
    const QSizeF box = arguments.value(0).toSizeF();
    const QFontMetricsF metrics(view->font());
    const QRectF needed = metrics.boundingRect(QRectF(0, 0, box.width(), box.height()),
                                               Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, shownText(view));
    // A wrapping label lays its text out itself (a selectable one as a
    // document, with its own line heights): the height it asks for at that
    // width, when more, is what keeps its last line from being cut off.
    qreal height = needed.height();
    if (const auto* label = qobject_cast<const QLabel*>(view); label && label->wordWrap())
        height = std::max<qreal>(height, label->heightForWidth(int(std::floor(box.width()))));
    return QVariant::fromValue(QSizeF(std::min(needed.width(), box.width()), std::min(height, box.height())));
}

} // namespace

void install()
{
    // The class exists once the framework's native classes are set up; until
    // then there is nothing to add to (and no view to measure).
    static std::atomic<bool> done{false};
    if (done)
        return;
    if (const kx::ns::Class* field = kx::ns::Class::named(QStringLiteral("NSTextField"))) {
        field->addMethod("intrinsicContentSize", &intrinsic, "{CGSize=dd}@:");
        field->addMethod("sizeThatFits:", &fits, "{CGSize=dd}@:{CGSize=dd}");
        done = true;
    }
}

QSizeF intrinsicContentSize(const kx::ui::Label& label)
{
    ++count;
    install();
    if (!label.handle())
        return QSizeF(label.width(), label.height());
    return kx::ns::sendMessage(label.handle(), "intrinsicContentSize").toSizeF();
}

QSizeF sizeThatFits(const kx::ui::Label& label, double width, double height)
{
    ++count;
    install();
    if (!label.handle())
        return QSizeF(label.width(), label.height());
    return kx::ns::sendMessage(label.handle(), "sizeThatFits:", {QVariant::fromValue(QSizeF(width, height))}).toSizeF();
}

} // namespace labelMeasuring
