// The identity sheet over a login keychain of 500 signing certificates in
// 100 teams (one of them with 20) and the kit's authorities, the expected
// relations issue among them: the team list's fill with its keychain read,
// the certificate list of the 20-certificate team (each row evaluates its
// trust once), and one run of the authority check. Targets: under 150 ms,
// 100 ms and 200 ms. Recorded, not asserted. The fill starts the check and
// returns without waiting for it: "check_running_after_fill" is the share of
// fills after which the check was still under way. Each round waits for that
// check to end, so the next one's work runs alone.
// Measured (release build, 3 rounds): before keychains kept their parsed
// certificates, fill 0.53 s alone (3.8 s beside a running check), certificate
// list 3.9 s, check run 86 to 92 s, every trust evaluation reading and
// decoding every certificate of the keychains again; with them, fill 0.81 s
// beside the running check, certificate list 0.19 s, check run 4.4 s. Still
// above the targets: each evaluation builds its chain store from all 500
// certificates and reads the trust settings anew. The fill never waits on
// the check.
//   identity_bench <certificate kit folder> <work folder> [benchmark options]
// The leaves are made in the work folder with openssl on the first run and
// used again by later ones.
#include "app/document/identity/authorityCertCheck.h"
#include "app/document/identity/identitySelectorWindow2021.h"

#include "app/controls/lists/TWSourceList.h"
#include "app/controls/views/TWStackView.h"
#include "tests/support/SigningKeychain.h"

#include "platform/core/ManualClock.h"

#include "KitBenchMain.h"

#include "Smallest.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <algorithm>

#include <cstdio>

namespace {

using kxbench::flush;

QString gKit;
QString gWork;

const char* const kKinds[] = {"Developer ID Application", "Developer ID Installer", "Apple Distribution",
                              "3rd Party Mac Developer Installer", "Apple Development"};

// Writes the leaves into `folder` with openssl, all on one key (so each is an
// identity), issued by the kit's intermediates; answers their names.
QStringList makeLeaves(const QString& folder)
{
    QDir().mkpath(folder);
    QStringList script{QStringLiteral("set -e"), QStringLiteral("cd '%1'").arg(folder),
                       QStringLiteral("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out leaf.key 2>/dev/null"),
                       QStringLiteral("printf 'basicConstraints=critical,CA:FALSE\\nkeyUsage=critical,digitalSignature\\n' > leaf.ext")};
    QStringList names;
    int serial = 0x5000;
    // Team 0 holds 20 certificates (four of each kind); 84 teams hold 5 and
    // 15 hold 4: 500 in 100 teams.
    // The smallest setting: three teams, five certificates in the first.
    const int teams = kxbench::sized(100, 3);
    for (int team = 0; team < teams; ++team) {
        const int count = team == 0 ? kxbench::sized(20, 5) : team <= 84 ? 5 : 4;
        const QString id = QStringLiteral("T%1").arg(team, 9, 10, QLatin1Char('0'));
        const QString org = QStringLiteral("Bench Team %1").arg(team, 3, 10, QLatin1Char('0'));
        for (int i = 0; i < count; ++i) {
            const QString kind = QString::fromLatin1(kKinds[i % 5]);
            const QString issuer = kind.startsWith(QStringLiteral("Developer ID")) ? QStringLiteral("developer-id-ca")
                                                                                   : QStringLiteral("wwdr-ca");
            const QString name = QStringLiteral("leaf-%1-%2").arg(team).arg(i);
            script << QStringLiteral("openssl req -new -key leaf.key -subj '/C=US/O=%1/OU=%2/CN=%3: %1 (%2)/UID=%2' "
                                     "| openssl x509 -req -CA '%4/%5.pem' -CAkey '%4/%5.key' -set_serial %6 -days 365 "
                                     "-extfile leaf.ext -out %7.pem 2>/dev/null && cp leaf.key %7.key")
                          .arg(org, id, kind, gKit, issuer)
                          .arg(serial++)
                          .arg(name);
            names << name;
        }
    }
    for (const char* kit : {"root-ca", "developer-id-ca", "wwdr-ca"})
        script << QStringLiteral("cp '%1/%2.pem' .").arg(gKit, QLatin1String(kit));
    script << QStringLiteral("cp '%1/wwdr-ca-current.pem' .").arg(gKit);
    // Made once; a later run of the same folder uses them again.
    if (QFile::exists(folder + QStringLiteral("/done")))
        return names;
    script << QStringLiteral("touch done");
    QFile file(folder + QStringLiteral("/make-leaves.sh"));
    if (file.open(QIODevice::WriteOnly))
        file.write(script.join(u'\n').toUtf8() + '\n');
    file.close();
    QProcess bash;
    bash.start(QStringLiteral("bash"), {file.fileName()});
    bash.waitForFinished(-1);
    if (bash.exitStatus() != QProcess::NormalExit || bash.exitCode() != 0)
        std::fprintf(stderr, "identity_bench: the leaves could not be made (exit %d): %s\n", bash.exitCode(),
                     bash.readAllStandardError().constData());
    return names;
}

double milliseconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

void Identity(benchmark::State& state)
{
    kx::ManualClock clock;
    kx::Clock::install(&clock);
    const QStringList leaves = makeLeaves(gWork);
    const QString installed = kxtest::reinstallSigningKeychain(gWork, leaves, {QStringLiteral("wwdr-ca-current")});
    if (!installed.isEmpty()) {
        state.SkipWithError(installed.toUtf8().constData());
        return;
    }
    identitySelectorWindow2021 sheet;
    // The fade is not part of the work measured.
    sheet.certList().animationShouldUse = false;
    QList<double> fills, lists, checks;
    int running = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        sheet.updateTeamSelector();
        const double fill = milliseconds(timer);
        fills << fill;
        running += sheet.authorityCheck().isRunning() ? 1 : 0;

        int big = -1;
        for (int i = 0; i < sheet.teamSelector().rowCount() && big < 0; ++i)
            if (sheet.teamSelector().rowTag(i).toString() == QStringLiteral("T000000000"))
                big = i;
        sheet.teamSelector().setListIndex(big);
        timer.restart();
        sheet.updateCertificates(false);
        lists << milliseconds(timer);

        timer.restart();
        benchmark::DoNotOptimize(authorityCertCheck::countProblems());
        const double check = milliseconds(timer);
        checks << check;
        // The fill's own run ends before the next round.
        while (sheet.authorityCheck().isRunning()) {
            QThread::msleep(20);
            flush();
        }
        flush();
        state.SetIterationTime((fill + lists.last() + check) / 1e3);
    }
    const auto median = [](QList<double> values) {
        std::sort(values.begin(), values.end());
        return values.isEmpty() ? 0.0 : values[values.size() / 2];
    };
    state.counters["teams"] = double(sheet.teamSelector().rowCount());
    state.counters["rows"] = double(sheet.certList().count);
    state.counters["fill_median_ms"] = median(fills);
    state.counters["certificate_list_median_ms"] = median(lists);
    state.counters["check_run_median_ms"] = median(checks);
    state.counters["check_running_after_fill"] = fills.isEmpty() ? 0.0 : double(running) / double(fills.size());
    sheet.Close();
    flush();
    kx::Clock::install(nullptr);
}

BENCHMARK(Identity)->UseManualTime()->Iterations(kxbench::iterations(3))->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: identity_bench <certificate kit folder> <work folder> [benchmark options]\n");
        return 2;
    }
    gKit = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    gWork = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    for (int i = 1; i + 2 < argc; ++i)
        argv[i] = argv[i + 2];
    argc -= 2;
    return kxbench::runKitBenchmarks(argc, argv, kxbench::FrameworkApplication::without);
}
