// The runner's verdicts, from outside: applications that deadlock, overflow
// a stack or never stop are run as programs, and their exit status and
// message are checked; so are key scripts that cannot be read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Starts small applications as child processes and judges them by exit status and stderr text. The
// helper run() spawns the program, drains its stderr through a pipe until end of file or a
// deadline, then reaps it and returns both results. The tests compare these with expected values:
// 2 for refused options or key scripts, 3 for a deadlock, 4 for a stack overflow and 5 for a
// reached time limit. The variable declared here passes the test's own environment on to the
// children.
extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;  // exit status, or -1 when killed or not started
    std::string err;
};

// The monotonic clock keeps a deadline valid when the system time is changed. For example, 5 s and
// 250000000 ns give 5250.
long long now_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000ll + ts.tv_nsec / 1000000;
}

// Runs the program with its stderr captured; kills it after deadline_ms.
Outcome run(const std::string& app, std::vector<std::string> args, int deadline_ms = 20000) {
    // By convention argv[0] is the program itself. The vector is a copy, so the caller's arguments
    // stay as they were.
    args.insert(args.begin(), app);
    std::vector<char*> argv;
    // These pointers lead into the strings of args, which must not be changed or moved until the
    // spawn is done.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipefd[2];
    Outcome out;
    if (pipe(pipefd) != 0) return out;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The child's stderr becomes the write end of the pipe, and its stdout is thrown away.
    posix_spawn_file_actions_adddup2(&fa, pipefd[1], 2);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&fa, pipefd[0]);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, app.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The parent has to give up its own write end, or the read below would never see end of file
    // after the child exits.
    close(pipefd[1]);
    // No child exists here, so returning early also keeps kill and waitpid from being called with
    // pid 0.
    if (rc != 0) {
        close(pipefd[0]);
        return out;
    }
    long long end = now_ms() + deadline_ms;
    char buf[4096];
    for (;;) {
        pollfd p{pipefd[0], POLLIN, 0};
        long long left = end - now_ms();
        if (left <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        // A timeout or an interrupted wait only goes round again; the remaining time is worked out
        // anew, so the deadline still ends the loop.
        if (poll(&p, 1, (int)left) <= 0) continue;
        ssize_t n = read(pipefd[0], buf, sizeof buf);
        // Zero means that every write end is closed, normally because the child has ended.
        if (n <= 0) break;
        out.err.append(buf, (size_t)n);
    }
    close(pipefd[0]);
    int ws = 0;
    // A killed child is waited for too, so that no zombie stays behind.
    waitpid(pid, &ws, 0);
    // Death by a signal gives -1, which matches no expected status, so a crash cannot pass for a
    // verdict.
    out.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    return out;
}

bool has(const std::string& text, const std::string& needle) {
    return text.find(needle) != std::string::npos;
}

struct Verdict {
    const char* name;
    const char* app;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> says;  // each must appear in stderr
};

TEST(RunnerVerdicts, DeadlockOverflowAndTimeout) {
    // The same deadlock is run without a limit, with a tick limit and on the wall clock, and must
    // end in status 3 each time. The two endless loops share status 5 but differ in message,
    // depending on whether the application still calls the library.
    const Verdict cases[] = {
        {"deadlock until exit", EDGE_DEADLOCK, {}, 3,
         {"deadlock", "slot 2 (YxMain) waits for GDI, held by slot 4 (timer 0)",
          "slot 4 (timer 0) waits for FIO, held by slot 2 (YxMain)"}},
        {"deadlock under --ticks", EDGE_DEADLOCK, {"--ticks", "100000"}, 3,
         {"slot 2 (YxMain) waits for GDI"}},
        {"deadlock on the wall clock", EDGE_DEADLOCK, {"--realtime"}, 3, {"deadlock"}},
        {"main stack overflow", EDGE_OVERFLOW_MAIN, {"--ticks", "100000"}, 4,
         {"stack overflow in slot 2"}},
        {"timer stack overflow", EDGE_OVERFLOW_TIMER, {"--ticks", "100000"}, 4,
         {"stack overflow in slot 5", "x its 4096-byte stack)"}},
        {"overflow without firmware calls", EDGE_RUNAWAY, {}, 4, {"stack overflow in slot 2"}},
        {"silent loop past --timeout", EDGE_SPIN_SILENT, {"--timeout", "1"}, 5,
         {"--timeout reached; the application does not stop"}},
        {"calling loop past --timeout", EDGE_SPIN_CALLING, {"--timeout", "1"}, 5,
         {"--timeout reached after 1 seconds"}},
        {"--timeout with --window", EDGE_SPIN_CALLING, {"--timeout", "1", "--window"}, 2,
         {"excludes --window"}},
        {"--timeout zero", EDGE_SPIN_CALLING, {"--timeout", "0"}, 2, {"--timeout wants seconds"}},
    };
    for (const Verdict& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = run(c.app, c.args);
        EXPECT_EQ(o.status, c.status) << o.err;
        for (const std::string& s : c.says) EXPECT_TRUE(has(o.err, s)) << "missing '" << s << "' in\n" << o.err;
    }
}

// The exit actions still run when the time limit stops a run that calls the
// library: the screenshot is written.
TEST(RunnerVerdicts, TimeoutKeepsTheExitActions) {
    // The process id in the name keeps test processes running at the same time apart.
    fs::path shot = fs::temp_directory_path() / ("yx_timeout_" + std::to_string(getpid()) + ".png");
    // A file left by an earlier run would make the existence check below meaningless.
    fs::remove(shot);
    Outcome o = run(EDGE_SPIN_CALLING, {"--timeout", "1", "--screenshot", shot.string()});
    EXPECT_EQ(o.status, 5) << o.err;
    EXPECT_TRUE(fs::exists(shot));
    fs::remove(shot);
}

TEST(RunnerVerdicts, UnreadableKeyScriptsNameTheReason) {
    fs::path dir = fs::temp_directory_path() / ("yx_keys_" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::path nul = dir / "nul.keys";
    {
        // Binary mode writes the bytes unchanged. The NUL needs put(), because writing a string
        // literal stops at its first NUL.
        std::ofstream f(nul, std::ios::binary);
        f << "0 LEFT\n10 UP";
        f.put('\0');
        f << "\n";
    }
    struct Case {
        std::string path;
        std::string says;
    } cases[] = {
        {dir.string(), "cannot read key script '" + dir.string() + "': it is a folder"},
        {nul.string(), "key script '" + nul.string() + "': line 2: holds a NUL byte"},
        {(dir / "missing").string(), "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The one-tick limit ends the run soon should a script be accepted after all, as this
        // application never stops by itself.
        Outcome o = run(EDGE_SPIN_CALLING, {"--keys", c.path, "--ticks", "1"});
        EXPECT_EQ(o.status, 2);
        EXPECT_TRUE(has(o.err, c.says)) << o.err;
    }
    fs::remove_all(dir);
}

// A scratch folder of the test, removed with everything in it.
struct Scratch {
    fs::path dir;
    explicit Scratch(const std::string& name)
        : dir(fs::temp_directory_path() / (name + "_" + std::to_string(getpid()))) {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Scratch() { fs::remove_all(dir); }
    std::string at(const std::string& name) const { return (dir / name).string(); }
};

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), (std::streamsize)bytes.size());
}

// An erased 1 MB Toshiba card (256-byte pages): the smallest real image.
std::string erased_card_bytes() {
    std::string bytes(1024, '\0');
    bytes[0] = (char)0x98;
    bytes[1] = 0x00;
    bytes.append(256u * 16 * 264, (char)0xFF);
    return bytes;
}

// Outputs that cannot be written: refused before the run when that can be
// seen then (status 2), else the run's success turns into status 6.
// The frames a run left in dir, in the order they were shown.
std::vector<std::string> frame_names(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(RunnerVerdicts, OutputsThatCannotBeWrittenAreNotASuccess) {
    Scratch tmp("yx_outputs");
    // The frames are named by tick: a first run tells the names.
    ASSERT_EQ(run(EDGE_FLIPS, {"--frames", tmp.at("names")}).status, 0);
    const std::vector<std::string> names = frame_names(tmp.at("names"));
    ASSERT_EQ(names.size(), 3u);
    fs::create_directories(tmp.at("frames"));
    fs::create_directories(tmp.at("frames/" + names[1]));  // the second frame's name is taken
    const std::string missing = tmp.at("no/such/folder/shot.png");
    const Verdict cases[] = {
        {"screenshot into a missing folder", EDGE_FLIPS, {"--screenshot", missing}, 2,
         {"cannot write screenshot '" + missing + "': its folder does not exist"}},
        {"screenshot onto a folder", EDGE_FLIPS, {"--screenshot", tmp.dir.string()}, 2, {"it is a folder"}},
        {"screenshot onto a full disk", EDGE_FLIPS, {"--screenshot", "/dev/full"}, 6,
         {"cannot write screenshot '/dev/full'", "not every output was written"}},
        {"sound file onto a full disk", EDGE_FLIPS, {"--wav", "/dev/full"}, 6,
         {"cannot write sound file '/dev/full': No space left on device"}},
        {"sound file into a missing folder", EDGE_FLIPS, {"--wav", tmp.at("no/x.wav")}, 2,
         {"cannot write sound file"}},
        {"a frame that cannot be written", EDGE_FLIPS, {"--frames", tmp.at("frames")}, 6,
         {"cannot write frame " + tmp.at("frames") + "/" + names[1]}},
        {"frames into a file", EDGE_FLIPS, {"--frames", "/dev/null"}, 2, {"cannot write frames into"}},
        {"all outputs written", EDGE_FLIPS,
         {"--screenshot", tmp.at("shot.png"), "--wav", tmp.at("run.wav"), "--frames", tmp.at("ok")}, 0, {}},
        {"a deadlock outranks a lost output", EDGE_DEADLOCK, {"--screenshot", "/dev/full"}, 3,
         {"deadlock", "cannot write screenshot"}},
    };
    for (const Verdict& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = run(c.app, c.args);
        EXPECT_EQ(o.status, c.status) << o.err;
        for (const std::string& s : c.says) EXPECT_TRUE(has(o.err, s)) << "missing '" << s << "' in\n" << o.err;
    }
    EXPECT_TRUE(fs::exists(tmp.at("frames/" + names[0])));
    EXPECT_TRUE(fs::exists(tmp.at("frames/" + names[2]))) << "one lost frame does not stop the others";
    EXPECT_EQ(frame_names(tmp.at("ok")), names);
    EXPECT_GT(fs::file_size(tmp.at("shot.png")), 0u);
    EXPECT_EQ(fs::file_size(tmp.at("run.wav")), 44u);  // the application plays nothing
}

// A file that is not a card image is refused as a missing one is, with the
// reason; it must not turn into a run without a card.
TEST(RunnerVerdicts, ForeignCardFilesAreRefusedWithTheReason) {
    Scratch tmp("yx_cards");
    std::string random(17u << 20, '\0');
    unsigned state = 12345;
    for (char& c : random) {
        state = state * 1103515245u + 12345u;
        c = (char)(state >> 16);
    }
    std::string nonzero = erased_card_bytes();
    nonzero[512] = 'x';
    const std::string card = erased_card_bytes();
    write_file(tmp.at("empty.smc"), "");
    write_file(tmp.at("seven.smc"), "YX40CAR");
    write_file(tmp.at("random.smc"), random);
    write_file(tmp.at("nonzero.smc"), nonzero);
    write_file(tmp.at("short.smc"), card.substr(0, card.size() - 264));
    write_file(tmp.at("good.smc"), card);
    struct Case {
        const char* file;
        int status;
        std::string says;
    } cases[] = {
        {"empty.smc", 2, "not a card image: 0 bytes, shorter than its 1024-byte header"},
        {"seven.smc", 2, "not a card image: 7 bytes"},
        {"random.smc", 2, "not a card image: "},
        {"nonzero.smc", 2, "not a card image: header byte 512 is 0x78, not 0"},
        {"short.smc", 2, "not a card image: 1082104 bytes, shorter than the 1082368 bytes of its chip"},
        {"missing.smc", 2, "No such file or directory"},
        {".", 2, "it is a folder"},
        {"good.smc", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = tmp.at(c.file);
        Outcome o = run(EDGE_FLIPS, {"--card", path});
        EXPECT_EQ(o.status, c.status) << o.err;
        if (c.status == 0) continue;
        EXPECT_TRUE(has(o.err, "cannot open card image '" + path + "': " + c.says)) << o.err;
    }
}

// A key script saved with a byte-order mark works like one without.
TEST(RunnerVerdicts, KeyScriptWithAByteOrderMark) {
    Scratch tmp("yx_bom");
    write_file(tmp.at("bom.keys"), "\xEF\xBB\xBF# saved by an editor\r\n0 LEFT\r\n");
    Outcome o = run(EDGE_FLIPS, {"--keys", tmp.at("bom.keys")});
    EXPECT_EQ(o.status, 0) << o.err;
}

// A session recorded with --record replays with --keys to the same run:
// the recording holds what the run applied, tick by tick, and its END
// stops the replay where the recorded run stopped.
TEST(RunnerRecording, ARecordedRunReplaysToTheSameScreen) {
    Scratch tmp("yx_record");
    {
        std::ofstream keys(tmp.at("in.keys"));
        keys << "0 -\n40 LEFT\n41 LEFT+UP\n90 -\n150 ENTER\n";
    }
    Outcome first = run(EDGE_KEYS, {"--keys", tmp.at("in.keys"), "--ticks", "200", "--record", tmp.at("rec.keys"),
                                    "--screenshot", tmp.at("first.png"), "--screenshot-at", "60,120"});
    ASSERT_EQ(first.status, 0) << first.err;
    std::ifstream rec_in(tmp.at("rec.keys"));
    std::string rec((std::istreambuf_iterator<char>(rec_in)), {});
    EXPECT_NE(rec.find("\n0 -\n40 LEFT\n41 LEFT+UP\n90 -\n150 ENTER\n200 END\n"), std::string::npos) << rec;

    Outcome replay = run(EDGE_KEYS, {"--keys", tmp.at("rec.keys"), "--screenshot", tmp.at("replay.png"),
                                     "--screenshot-at", "60,120"});
    ASSERT_EQ(replay.status, 0) << "END stops the endless program: " << replay.err;
    auto bytes = [&](const std::string& name) {
        std::ifstream in(tmp.at(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    EXPECT_EQ(bytes("first.png"), bytes("replay.png"));
    // --screenshot-at names its pictures after the --screenshot file.
    EXPECT_EQ(bytes("first-tick00000060.png"), bytes("replay-tick00000060.png"));
    EXPECT_EQ(bytes("first-tick00000120.png"), bytes("replay-tick00000120.png"));
    EXPECT_NE(bytes("first-tick00000060.png"), bytes("first-tick00000120.png")) << "LEFT+UP, then none";
}

TEST(RunnerRecording, ScriptEndsAndTickListsAreChecked) {
    Scratch tmp("yx_record_args");
    {
        std::ofstream keys(tmp.at("after_end.keys"));
        keys << "10 END\n20 LEFT\n";
    }
    const Verdict cases[] = {
        {"a line after END", EDGE_KEYS, {"--keys", tmp.at("after_end.keys")}, 2, {"line 2: nothing may follow END"}},
        {"a tick list with a word", EDGE_KEYS, {"--screenshot-at", "10,x", "--ticks", "5"}, 2,
         {"--screenshot-at wants kernel ticks"}},
        {"tick 0", EDGE_KEYS, {"--screenshot-at", "0", "--ticks", "5"}, 2, {"counts ticks from 1"}},
        {"a recording into a missing folder", EDGE_KEYS, {"--record", tmp.at("no/rec.keys"), "--ticks", "5"}, 2,
         {"cannot write key recording"}},
        {"a recording onto a full disk", EDGE_KEYS, {"--record", "/dev/full", "--ticks", "5"}, 6,
         {"cannot write key recording '/dev/full'"}},
    };
    for (const Verdict& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = run(c.app, c.args);
        EXPECT_EQ(o.status, c.status) << o.err;
        for (const std::string& s : c.says) EXPECT_TRUE(has(o.err, s)) << "missing '" << s << "' in\n" << o.err;
    }
}

// --frames names each frame by its tick, and a fade (palette changes
// without a flip) leaves a frame per change.
TEST(RunnerRecording, FramesAreNamedByTickAndFollowPaletteChanges) {
    Scratch tmp("yx_fade_frames");
    {
        std::ofstream keys(tmp.at("fade.keys"));
        keys << "20 START\n22 -\n60 END\n";
    }
    ASSERT_EQ(run(EDGE_KEYS, {"--keys", tmp.at("fade.keys"), "--frames", tmp.at("frames")}).status, 0);
    const std::vector<std::string> names = frame_names(tmp.at("frames"));
    for (const std::string& n : names) EXPECT_EQ(n.size(), std::string("tick00000000-01.png").size()) << n;
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "tick00000000-01.png");
    // Frames come every 5 ticks; between two of them after START the four
    // fade steps and the return to the palette are frames as well.
    int flips_only = 60 / 7 + 1;
    EXPECT_GE((int)names.size(), flips_only + 4) << names.size() << " frames";
}

// A replay test's checks: a missing expected screen fails and shows the
// run's; YX_UPDATE_EXPECTED=1 accepts it; the accepted screen passes; one
// changed pixel fails again with the actual screen and a difference
// picture beside the expected one. The sound is checked the same way.
TEST(RunnerRecording, ExpectedScreenAndSoundAreCheckedAndUpdated) {
    Scratch tmp("yx_expect");
    {
        std::ofstream keys(tmp.at("play.keys"));
        keys << "10 LEFT\n50 END\n";
    }
    const std::vector<std::string> replay = {"--keys", tmp.at("play.keys"), "--expect-screen", tmp.at("screen.png"),
                                             "--expect-wav", tmp.at("sound.wav")};
    Outcome missing = run(EDGE_KEYS, replay);
    EXPECT_EQ(missing.status, 7) << missing.err;
    EXPECT_TRUE(has(missing.err, "no expected screen in '" + tmp.at("screen.png") + "'")) << missing.err;
    EXPECT_TRUE(fs::exists(tmp.at("screen.actual.png")));

    setenv("YX_UPDATE_EXPECTED", "1", 1);
    Outcome accept = run(EDGE_KEYS, replay);
    unsetenv("YX_UPDATE_EXPECTED");
    ASSERT_EQ(accept.status, 0) << accept.err;
    EXPECT_TRUE(has(accept.err, "accepted this screen")) << accept.err;
    ASSERT_TRUE(fs::exists(tmp.at("screen.png")));
    ASSERT_TRUE(fs::exists(tmp.at("sound.wav")));

    Outcome pass = run(EDGE_KEYS, replay);
    EXPECT_EQ(pass.status, 0) << pass.err;
    EXPECT_FALSE(fs::exists(tmp.at("screen.actual.png"))) << "a passing run leaves nothing behind";
    EXPECT_FALSE(fs::exists(tmp.at("sound.actual.wav")));

    // Another key script ends on another screen.
    {
        std::ofstream keys(tmp.at("play.keys"));
        keys << "10 RIGHT\n50 END\n";
    }
    Outcome differs = run(EDGE_KEYS, {"--keys", tmp.at("play.keys"), "--expect-screen", tmp.at("screen.png")});
    EXPECT_EQ(differs.status, 7) << differs.err;
    EXPECT_TRUE(has(differs.err, "the screen differs from '" + tmp.at("screen.png") + "' in 76800 pixels"))
        << differs.err;
    EXPECT_TRUE(fs::exists(tmp.at("screen.actual.png")));
    EXPECT_TRUE(fs::exists(tmp.at("screen.diff.png")));

    Outcome both = run(EDGE_KEYS, {"--wav", tmp.at("a.wav"), "--expect-wav", tmp.at("sound.wav"), "--ticks", "5"});
    EXPECT_EQ(both.status, 2);
    EXPECT_TRUE(has(both.err, "--wav and --expect-wav exclude each other")) << both.err;
}

}  // namespace
