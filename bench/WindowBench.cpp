// The longest time the real window goes without handling its events while a
// single-row download of the 256 MB bench package runs: a 10 ms timer ticks
// throughout, and every gap between two ticks is a time the window was frozen.
//
//     bench_window PROGRAM_DIRECTORY

#include "app/PositionProgressBar.h"
#include "app/UiSeams.h"
#include "app/Unit1.h"
#include "bench/BenchDatabases.h"
#include "bench/ProcessMeasures.h"

#include <QApplication>
#include <QPushButton>
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace quorw;

// Keeps each text in shown instead of opening a box, so nothing waits on a click; main joins the
// list into its failure messages.
class RecordedMessages final : public app::MessageBoxes {
public:
    void ShowMessage(const QString& text) override
    {
        shown.append(text);
        // The time of the latest ShowMessage, which main measures the longest gap's start from;
        // showError does not move it, and it stays 0 while nothing was shown.
        lastShownAt = bench::wallSeconds();
    }
    void showError(const QString& text) override { shown.append(QStringLiteral("error: ") + text); }
    QStringList shown;
    double lastShownAt = 0;
};

class RecordedCursor final : public app::CursorControl {
public:
    void setCursor(app::ScreenCursor cursor) override { cursor_ = cursor; }
    app::ScreenCursor cursor() const override { return cursor_; }

private:
    app::ScreenCursor cursor_ = app::ScreenCursor::Default;
};

class RealEvents final : public app::EventPump {
public:
    // The run pumps events only through this call, so the 10 ms ticker fires only when the
    // download code calls it; a gap between ticks is the time between two such calls.
    void ProcessMessages() override { QCoreApplication::processEvents(); }
};

// Gaps between ticks, counted only while a download runs (and up to the
// first tick after it, which closes the last gap).
class TickGaps {
public:
    // Example: ticks at 0 and 10 ms, start() at 12 ms, next tick at 500 ms: longest_ becomes 0.490
    // s from 0.010 s, since last_ still holds the last tick before start().
    void tick()
    {
        const double now = bench::wallSeconds();
        if (measuring_) {
            if (now - last_ > longest_) {
                longest_ = now - last_;
                longestFrom_ = last_;
            }
            ++ticks_;
            // After stop(), one more tick is still measured, which closes the gap that was open
            // when the run returned; measuring ends after it.
            measuring_ = !stopping_;
        }
        last_ = now;
    }
    void start() { measuring_ = true; }
    void stop() { stopping_ = true; }
    double longest() const { return longest_; }
    double longestFrom() const { return longestFrom_; }
    int ticks() const { return ticks_; }

private:
    double last_ = bench::wallSeconds();
    double longest_ = 0;
    double longestFrom_ = 0;
    int ticks_ = 0;
    bool measuring_ = false;
    bool stopping_ = false;
};

// When the progress bar was painted: the run repaints it itself, outside the
// event loop, so its paints show what the window did during a gap.
class PaintTimes : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            times.push_back(bench::wallSeconds());
        // The base filter returns false, so the paint still reaches the bar.
        return QObject::eventFilter(watched, event);
    }
    std::vector<double> times;
};

// Leaves the listing on the first row whose PgQVeraplicatie value equals key, scanning from record
// 0; throws when no row matches.
void selectRow(TForm1& form, const QString& key)
{
    for (int row = 0; row < form.PgQVer.recordCount(); ++row) {
        form.PgQVer.setRecNo(row);
        if (form.PgQVeraplicatie.asString() == key)
            return;
    }
    throw std::runtime_error("the listing has no row " + key.toStdString());
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_window PROGRAM_DIRECTORY\n");
        return 2;
    }
    try {
        const std::filesystem::path directory = std::filesystem::absolute(argv[1]);
        // From here on, relative paths resolve inside the program directory.
        std::filesystem::current_path(directory);
        const bench::BenchPackage& package = bench::findBenchPackage("Inventory");
        const QString key = QString::fromUtf8(package.key.data(), static_cast<qsizetype>(package.key.size()));

        RecordedMessages messages;
        RecordedCursor cursor;
        RealEvents events;
        TForm1 form(app::UiSeams{messages, cursor, events},
                    [] { return bench::settingsFromEnvironment(bench::kPackagesDatabase); });
        form.show();
        if (form.startFailed())
            throw std::runtime_error("the window found no catalogue: " + messages.shown.join("; ").toStdString());
        selectRow(form, key);

        PaintTimes barPaints;
        form.cxProgressBar1->installEventFilter(&barPaints);
        TickGaps gaps;
        QTimer ticker;
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, [&] { gaps.tick(); });
        // Ticks start once application.exec() runs, so last_ is already fresh when gaps.start() is
        // called.
        ticker.start();

        const std::filesystem::path written = directory / (key.toStdString() + ".exe");

        double runSeconds = 0;
        double runStart = 0;
        bool ranToEnd = false;
        // The run begins 200 ms into the event loop, after the ticker has ticked; cxButton1Click
        // blocks inside this callback, and ticks come only from its own event processing.
        QTimer::singleShot(200, [&] {
            gaps.start();
            runStart = bench::wallSeconds();
            ranToEnd = form.guarded([&] { form.cxButton1Click(form.cxButton1); });
            runSeconds = bench::wallSeconds() - runStart;
            gaps.stop();
            // Quitting 100 ms later leaves time for ticks after stop(), one of which closes the
            // last gap.
            QTimer::singleShot(100, &application, &QCoreApplication::quit);
        });
        application.exec();

        std::error_code error;
        // The error_code form of file_size returns -1 converted to uintmax_t on failure, so a
        // missing file also fails this check.
        if (!ranToEnd || std::filesystem::file_size(written, error) != package.bytes())
            throw std::runtime_error("the download run did not install the package; shown: "
                                     + messages.shown.join("; ").toStdString());

        bench::report("run_seconds", runSeconds);
        bench::report("ticks", gaps.ticks());
        bench::report("max_gap_ms", gaps.longest() * 1000.0);
        const double gapFrom = gaps.longestFrom();
        const double gapTo = gapFrom + gaps.longest();
        bench::report("max_gap_starts_ms", (gapFrom - runStart) * 1000.0);
        // If no message was shown, lastShownAt is 0, and this value is the gap start's own wall
        // time in milliseconds.
        bench::report("max_gap_starts_after_completion_message_ms", (gapFrom - messages.lastShownAt) * 1000.0);
        // Bar paints inside the longest gap, both ends included: a nonzero count means the run
        // repainted the bar while events went unhandled.
        bench::report("bar_paints_in_max_gap",
                      double(std::ranges::count_if(barPaints.times, [&](double t) { return t >= gapFrom && t <= gapTo; })));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_window: %s\n", error.what());
        return 1;
    }
    return 0;
}
