// Opening and saving a GPX file of one huge track (or many waypoints, a long route, many
// geocaches), against GPSBabel's gpx-to-gpx and libxml2's
// streaming parse (xmllint --stream), and against another build of the driver when one is
// named: generates the file once, runs each as a child process in turn a few times
// (A B C A B C ...), once on the processors the benchmark may use and once pinned to the first
// of them, and prints the median wall time, processor time and peak resident memory of each
// (from wait4, so all are measured alike) and their ratios run by run. The driver runs three
// times a round: on the parse road it chooses, and made to parse on one thread and on two.
// --input reads a file of one's own in place of the generated one (say a public route or set of
// waypoints); --objects and --points then name what it holds, for the check of the counts.
//   bench_opensave [--points N] [--objects track|waypoints|route|geocaches] [--runs N] [--dir FOLDER]
//                  [--before OPENSAVE] [--input FILE]
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Run
{
    int status = -1;
    double seconds = 0;
    // User and system time of the child and its threads.
    double cpuSeconds = 0;
    long peakKiB = 0;
    std::string out;
};

// The first processor this process may run on, or -1.
int FirstProcessor()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return -1;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set))
            return cpu;
    return -1;
}

int ProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
}

// Runs the program with its standard output captured and its error stream into errPath, on
// the one processor pinned when it is not -1.
Run RunChild(const std::vector<std::string>& args, const std::string& errPath, int pinned)
{
    Run run;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (err >= 0)
            dup2(err, STDERR_FILENO);
        close(pipeFds[0]);
        if (pinned >= 0) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(pinned, &set);
            if (sched_setaffinity(0, sizeof set, &set) != 0)
                _exit(126);
        }
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            run.out.append(buffer, static_cast<size_t>(n));
        else if (errno != EINTR)
            break;
    }
    close(pipeFds[0]);
    struct rusage usage
    {};
    int status = 0;
    if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        run.peakKiB = usage.ru_maxrss;
        auto seconds = [](const timeval& tv) { return static_cast<double>(tv.tv_sec) + tv.tv_usec / 1e6; };
        run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }
    return run;
}

bool OnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

// The objects of the generated file: one track of points (about 100 bytes a point, as a
// receiver writes them), waypoints with elevation, time, name, description and symbol, one
// route through points of that kind, or geocaches with ten logs each. They walk north-east,
// one a second.
enum class Objects
{
    Track,
    Waypoints,
    Route,
    Geocaches,
};

const char* ObjectsName(Objects objects)
{
    switch (objects) {
    case Objects::Waypoints:
        return "waypoints";
    case Objects::Route:
        return "route";
    case Objects::Geocaches:
        return "geocaches";
    default:
        return "track";
    }
}

// The count that quorvel_opensave prints for the generated objects.
std::string CountName(Objects objects)
{
    switch (objects) {
    case Objects::Waypoints:
        return "waypoints";
    case Objects::Route:
        return "route_points";
    case Objects::Geocaches:
        return "geocaches";
    default:
        return "track_points";
    }
}

void Generate(const std::string& path, long points, Objects objects)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<gpx version=\"1.1\" creator=\"bench_opensave\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n",
               f);
    if (objects == Objects::Track)
        std::fputs("<trk><name>Huge track</name><trkseg>\n", f);
    else if (objects == Objects::Route)
        std::fputs("<rte><name>Long route</name>\n", f);
    const long start = 1700000000;
    for (long i = 0; i < points; ++i) {
        const time_t t = start + i;
        struct tm utc;
        gmtime_r(&t, &utc);
        char time[80];
        std::snprintf(time, sizeof time, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                      utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
        const double lat = 45.0 + i * 1e-6, lon = 7.0 + i * 1.3e-6, ele = 500.0 + (i % 1000) * 0.1;
        switch (objects) {
        case Objects::Track:
            std::fprintf(f, "<trkpt lat=\"%.7f\" lon=\"%.7f\"><ele>%.1f</ele><time>%s</time></trkpt>\n", lat, lon, ele,
                         time);
            break;
        case Objects::Waypoints:
        case Objects::Route:
            std::fprintf(f,
                         "<%s lat=\"%.7f\" lon=\"%.7f\"><ele>%.1f</ele><time>%s</time><name>P%07ld</name>"
                         "<desc>Point %ld &amp; beyond</desc><sym>Flag, Blue</sym></%s>\n",
                         objects == Objects::Route ? "rtept" : "wpt", lat, lon, ele, time, i, i,
                         objects == Objects::Route ? "rtept" : "wpt");
            break;
        case Objects::Geocaches:
            std::fprintf(
                f,
                "<wpt lat=\"%.7f\" lon=\"%.7f\"><time>%s</time><name>GC%05lX</name><sym>Geocache</sym>"
                "<type>Geocache|Traditional Cache</type><extensions><cache xmlns=\"http://www.brenmarrow.com/cache/1/1\" "
                "id=\"%ld\" available=\"True\" archived=\"False\"><name>Cache %ld</name><placed_by>Owner"
                "</placed_by><type>Traditional Cache</type><container>Small</container><difficulty>2.0"
                "</difficulty><terrain>1.5</terrain><long_description html=\"True\">&lt;p&gt;Cache %ld&lt;/p&gt;"
                "</long_description><encoded_hints>Haqre gur ebpx</encoded_hints><logs>",
                lat, lon, time, i + 0x10000, i + 1, i, i);
            for (int j = 0; j < 10; ++j)
                std::fprintf(f,
                             "<log id=\"%ld\"><date>%s</date><type>Found It</type><finder id=\"%d\">Finder %d</finder>"
                             "<text>Found it, thanks for cache %ld!</text></log>",
                             i * 10 + j + 1, time, j, j, i);
            std::fputs("</logs></cache></extensions></wpt>\n", f);
            break;
        }
    }
    if (objects == Objects::Track)
        std::fputs("</trkseg></trk>\n", f);
    else if (objects == Objects::Route)
        std::fputs("</rte>\n", f);
    std::fputs("</gpx>\n", f);
    if (std::fclose(f) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One program of the comparison and what its runs gave, on all processors and on one.
struct Measures
{
    std::vector<double> seconds;
    std::vector<double> cpuSeconds;
    std::vector<long> peakKiB;
};

struct Contender
{
    std::string name;
    std::vector<std::string> args;
    std::string errPath;
    Measures all;
    Measures one;
    std::string out;
};

// One run of the contender; false, with the child's error stream shown, when it fails.
bool RunOnce(Contender& c, int nRun, int pinned)
{
    const Run run = RunChild(c.args, c.errPath, pinned);
    std::fprintf(stderr, "%s run %d%s: %.2f s, %.2f s processor, %ld KiB, exit %d\n", c.name.c_str(), nRun,
                 pinned >= 0 ? " (one processor)" : "", run.seconds, run.cpuSeconds, run.peakKiB, run.status);
    if (run.status != 0) {
        std::ifstream err(c.errPath);
        std::fprintf(stderr, "%s failed:\n%s\n", c.name.c_str(),
                     std::string(std::istreambuf_iterator<char>(err), {}).c_str());
        return false;
    }
    Measures& m = pinned >= 0 ? c.one : c.all;
    m.seconds.push_back(run.seconds);
    m.cpuSeconds.push_back(run.cpuSeconds);
    m.peakKiB.push_back(run.peakKiB);
    c.out = run.out;
    return true;
}

// The ratio of two contenders' values run by run (the pairs ran one right after the other, so
// a machine that slows between runs moves both alike): median, lowest and highest.
struct Ratio
{
    double median = 0, low = 0, high = 0;
};

template <class T>
Ratio PairRatios(const std::vector<T>& numerators, const std::vector<T>& denominators)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < numerators.size() && i < denominators.size(); ++i)
        if (denominators[i] > 0)
            ratios.push_back(static_cast<double>(numerators[i]) / static_cast<double>(denominators[i]));
    if (ratios.empty())
        return {};
    return {Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
            *std::max_element(ratios.begin(), ratios.end())};
}

void PrintRatio(const char* what, const Ratio& r, const char* target)
{
    std::printf("  %-58s %6.2f   run by run %.2f to %.2f%s\n", what, r.median, r.low, r.high, target);
}

void PrintTable(const std::vector<Contender>& contenders, bool bOne, int runs, int nProcessors)
{
    std::printf("\n%-34s %10s %14s %12s   (%d runs each, in turn, %s)\n", "open + save", "median s", "processor s",
                "peak MiB", runs,
                bOne ? "pinned to one processor" : (std::to_string(nProcessors) + " processors").c_str());
    for (const Contender& c : contenders) {
        const Measures& m = bOne ? c.one : c.all;
        const long peak = *std::max_element(m.peakKiB.begin(), m.peakKiB.end());
        std::printf("%-34s %10.2f %14.2f %12.1f\n", c.name.c_str(), Median(m.seconds), Median(m.cpuSeconds),
                    peak / 1024.0);
    }
}

} // namespace

int main(int argc, char** argv)
{
    long points = 1000000;
    int runs = 3;
    std::string folder;
    std::string before;
    std::string given;
    Objects objects = Objects::Track;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--points" && i + 1 < argc)
            points = std::atol(argv[++i]);
        else if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--dir" && i + 1 < argc)
            folder = argv[++i];
        else if (a == "--before" && i + 1 < argc)
            before = argv[++i];
        else if (a == "--input" && i + 1 < argc)
            given = argv[++i];
        else if (a == "--objects" && i + 1 < argc) {
            const std::string kind = argv[++i];
            objects = kind == "waypoints"   ? Objects::Waypoints
                      : kind == "route"     ? Objects::Route
                      : kind == "geocaches" ? Objects::Geocaches
                                            : Objects::Track;
            if (kind != ObjectsName(objects)) {
                std::fprintf(stderr, "--objects takes track, waypoints, route or geocaches\n");
                return 2;
            }
        } else {
            std::fprintf(stderr, "usage: bench_opensave [--points N] [--objects track|waypoints|route|geocaches] "
                                 "[--runs N] [--dir FOLDER] [--before OPENSAVE] [--input FILE]\n");
            return 2;
        }
    }
    if (folder.empty())
        folder = (std::filesystem::temp_directory_path() / "quorvel-bench-opensave").string();
    std::filesystem::create_directories(folder);

    const std::string input =
        !given.empty() ? given : folder + "/" + ObjectsName(objects) + "-" + std::to_string(points) + ".gpx";
    if (!given.empty() && !std::filesystem::exists(input)) {
        std::fprintf(stderr, "%s does not exist\n", input.c_str());
        return 2;
    }
    if (!std::filesystem::exists(input)) {
        std::fprintf(stderr, "Generating %s ...\n", input.c_str());
        Generate(input, points, objects);
    }
    std::fprintf(stderr, "%s: %ld %s, %.1f MB\n", input.c_str(), points, ObjectsName(objects),
                 static_cast<double>(std::filesystem::file_size(input)) / 1e6);

    const std::string ours = folder + "/saved-quorvel.gpx";
    const std::string theirs = folder + "/saved-gpsbabel.gpx";
    const std::string earlier = folder + "/saved-before.gpx";
    std::vector<Contender> contenders = {
        {"quorvel_opensave", {QUORVEL_OPENSAVE, input, "--save-gpx", ours}, folder + "/quorvel.err", {}, {}, {}},
        {"quorvel_opensave (one thread)",
         {QUORVEL_OPENSAVE, input, "--save-gpx", ours, "--parse-road", "one"},
         folder + "/quorvel-one.err",
         {},
         {},
         {}},
        {"quorvel_opensave (two threads)",
         {QUORVEL_OPENSAVE, input, "--save-gpx", ours, "--parse-road", "two"},
         folder + "/quorvel-two.err",
         {},
         {},
         {}}};
    if (!before.empty())
        contenders.push_back(
            {"quorvel_opensave (before)", {before, input, "--save-gpx", earlier}, folder + "/before.err", {}, {}, {}});
    const bool bHaveBabel = OnPath("gpsbabel");
    if (bHaveBabel)
        contenders.push_back({"gpsbabel -i gpx -o gpx",
                              {"gpsbabel", "-i", "gpx", "-f", input, "-o", "gpx", "-F", theirs},
                              folder + "/gpsbabel.err",
                              {},
                              {},
                              {}});
    else
        std::printf("gpsbabel is not installed, so there is nothing to compare with: apt-get install gpsbabel\n");
    // The speed of reading the file at all: libxml2's own streaming parse, writing nothing.
    if (OnPath("xmllint"))
        contenders.push_back(
            {"xmllint --stream", {"xmllint", "--stream", "--noout", input}, folder + "/xmllint.err", {}, {}, {}});
    // A B A B ...: each round runs every contender once on all processors, then once on one.
    const int pinned = FirstProcessor();
    const int nProcessors = ProcessorCount();
    for (int i = 0; i < runs; ++i)
        for (int p : {-1, pinned})
            for (Contender& c : contenders)
                if (!RunOnce(c, i + 1, p))
                    return 1;
    const std::string counts = contenders[0].out;

    // What was saved opens again to the same document.
    Contender reopen{"quorvel_opensave (reopen)", {QUORVEL_OPENSAVE, ours}, folder + "/reopen.err", {}, {}, {}};
    if (!RunOnce(reopen, 1, -1))
        return 1;
    std::printf("counts after open:   %s", counts.c_str());
    std::printf("counts after reopen: %s", reopen.out.c_str());
    std::string padded = " ", wanted = " ";
    padded += counts;
    wanted += CountName(objects);
    wanted += ' ';
    wanted += std::to_string(points);
    wanted += ' ';
    const bool bSameCounts = counts == reopen.out && padded.find(wanted) != std::string::npos;
    std::printf("saved file opens again with the same counts: %s\n", bSameCounts ? "yes" : "NO");
    bool bSameBytes = true;
    if (!before.empty()) {
        std::ifstream a(ours, std::ios::binary), b(earlier, std::ios::binary);
        bSameBytes =
            std::string(std::istreambuf_iterator<char>(a), {}) == std::string(std::istreambuf_iterator<char>(b), {});
        std::printf("this build and the one before save the same bytes: %s\n", bSameBytes ? "yes" : "NO");
    }

    PrintTable(contenders, false, runs, nProcessors);
    PrintTable(contenders, true, runs, nProcessors);

    const Contender& q = contenders[0];
    std::printf("\nratios (medians of the run-by-run ratios)\n");
    PrintRatio("quorvel processor time, all processors / one processor", PairRatios(q.all.cpuSeconds, q.one.cpuSeconds),
               "  (target at most 1.2)");
    const Contender& one = contenders[1];
    const Contender& two = contenders[2];
    PrintRatio("parse on two threads / on one: wall time", PairRatios(two.all.seconds, one.all.seconds),
               "  (better below 1)");
    PrintRatio("parse on two threads / on one: processor time", PairRatios(two.all.cpuSeconds, one.all.cpuSeconds),
               "  (target at most 1.2)");
    PrintRatio("the road chosen / one thread: wall time", PairRatios(q.all.seconds, one.all.seconds), "");
    PrintRatio("the road chosen / one thread: processor time", PairRatios(q.all.cpuSeconds, one.all.cpuSeconds), "");
    PrintRatio("two threads on all processors / one thread on one: wall time",
               PairRatios(two.all.seconds, one.one.seconds), "");
    PrintRatio("two threads on all processors / one thread on one: processor time",
               PairRatios(two.all.cpuSeconds, one.one.cpuSeconds), "");
    for (size_t n = 3; n < contenders.size(); ++n) {
        const Contender& c = contenders[n];
        std::string what;
        if (c.name.rfind("quorvel", 0) == 0) {
            PrintRatio("wall time against the build before", PairRatios(q.all.seconds, c.all.seconds), "");
            PrintRatio("processor time against the build before", PairRatios(q.all.cpuSeconds, c.all.cpuSeconds), "");
            PrintRatio("one processor: wall time against the build before", PairRatios(q.one.seconds, c.one.seconds),
                       "");
            PrintRatio("one processor: processor time against the build before",
                       PairRatios(q.one.cpuSeconds, c.one.cpuSeconds), "");
        } else if (c.name.rfind("gpsbabel", 0) == 0) {
            PrintRatio("times as fast as gpsbabel", PairRatios(c.all.seconds, q.all.seconds), "  (target at least 3)");
            PrintRatio("one processor: times as fast as gpsbabel", PairRatios(c.one.seconds, q.one.seconds), "");
            PrintRatio("share of gpsbabel's peak memory", PairRatios(q.all.peakKiB, c.all.peakKiB),
                       "  (target at most 0.6)");
        } else {
            what = "times as long as " + c.name;
            PrintRatio(what.c_str(), PairRatios(q.all.seconds, c.all.seconds), "  (target within 2)");
            what = "one processor: times as long as " + c.name;
            PrintRatio(what.c_str(), PairRatios(q.one.seconds, c.one.seconds), "");
        }
    }
    return bSameCounts && bSameBytes ? 0 : 1;
}
