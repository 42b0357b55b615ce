#include "helper/scan/SigningOrder.h"

#include <set>

namespace kxhelper {

QString signingOrdering(SigningPass pass)
{
    switch (pass) {
    case SigningPass::Inherited:
        // The deepest first; at one depth, later rows first, since the scan
        // numbers a folder before what it holds.
        return QStringLiteral("nestedDepth DESC, id DESC");
    case SigningPass::Main:
        // The bundle was numbered first, so it comes last.
        return QStringLiteral("id DESC");
    }
    return QStringLiteral("id DESC");
}

QList<SigningStep> SigningPlan::steps() const
{
    // The paths still to sign, sorted: whatever lies inside a path sorts
    // right after "<path>/", so one look finds it.
    std::set<QString> unsigned_(inherited.cbegin(), inherited.cend());
    unsigned_.insert(main.cbegin(), main.cend());
    const auto holdsUnsigned = [&unsigned_](const QString& path) {
        const QString inside = path + QLatin1Char('/');
        const auto next = unsigned_.lower_bound(inside);
        return next != unsigned_.end() && next->startsWith(inside);
    };

    QList<SigningStep> steps;
    QStringList left[2] = {inherited, main};
    int current = 0;   // the inherited pass first, as the run has always done
    while (!left[0].isEmpty() || !left[1].isEmpty()) {
        // Each list is inside out already: taking its items in order, an
        // item's contents from the same list are taken before it.
        SigningStep step{current == 0 ? SigningPass::Inherited : SigningPass::Main, {}};
        QStringList held;
        for (const QString& path : left[current]) {
            if (holdsUnsigned(path)) {
                held << path;
                continue;
            }
            step.items << path;
            unsigned_.erase(path);
        }
        left[current] = held;
        // A list that is not inside out in itself can leave the other pass
        // with nothing to give in between; its items still keep their place.
        if (!steps.isEmpty() && steps.last().pass == step.pass)
            steps.last().items << step.items;
        else if (!step.items.isEmpty())
            steps << step;
        current = 1 - current;
    }
    return steps;
}

QStringList SigningPlan::combined() const
{
    QStringList items;
    for (const SigningStep& step : steps())
        items << step.items;
    return items;
}

} // namespace kxhelper
