// The Standalone application started where there is no desktop: over SSH, from a service, or to
// ask it for --help on a server. It must answer or refuse in one line, never crash.

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

// Each case in the table below starts the Standalone binary in a child process and compares its
// exit code and output with what the case expects. runWithDisplay builds the child's environment
// and argument list itself. It sends the child's stdout and stderr to their own scratch files,
// waits with a time limit, and returns the exit code and both texts. A child killed by a signal
// reports 128 plus the signal number. Each case may name text that stdout must contain. If it
// names stderr text, stderr must hold it on one line; if not, stderr must be empty.
extern char** environ;

namespace
{
// The environment variable, when set, overrides the path built into the test.
juce::File standalone()
{
    return juce::File (
        juce::SystemStats::getEnvironmentVariable ("VELMAR_STANDALONE_BINARY", VELMAR_STANDALONE_BINARY));
}

struct Run
{
    // Stays -1 when the child could not be spawned at all; the output files are then read as
    // empty.
    int exitCode = -1;
    juce::String out, err;
};

// Runs the application with DISPLAY set to `display` (unset when empty), stdout and stderr apart.
Run runWithDisplay (const juce::String& display, const juce::StringArray& args)
{
    const auto scratch = juce::File::createTempFile ("velmar-standalone");
    const auto outFile = scratch.withFileExtension ("out"), errFile = scratch.withFileExtension ("err");

    // Every variable but DISPLAY is passed on; matching "DISPLAY=" with its equals sign leaves
    // variables that only begin with DISPLAY in place.
    std::vector<std::string> environment;
    for (auto** e = environ; *e != nullptr; ++e)
        if (std::strncmp (*e, "DISPLAY=", 8) != 0)
            environment.emplace_back (*e);
    if (display.isNotEmpty())
        environment.push_back ("DISPLAY=" + display.toStdString());
    // These pointers point into the strings in `environment`, which must not change until the
    // spawn is done; both arrays end with a null pointer, as posix_spawn requires.
    std::vector<char*> envp;
    for (auto& e : environment)
        envp.push_back (e.data());
    envp.push_back (nullptr);

    // argv[0] doubles as the path posix_spawn starts, which it does not look up in PATH.
    std::vector<std::string> storage { standalone().getFullPathName().toStdString() };
    for (const auto& a : args)
        storage.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& s : storage)
        argv.push_back (s.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // The redirections apply in the child only: descriptor 1 goes to the .out file and 2 to the
    // .err file, each emptied first.
    posix_spawn_file_actions_addopen (&actions, 1, outFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC,
                                      0644);
    posix_spawn_file_actions_addopen (&actions, 2, errFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC,
                                      0644);

    Run run;
    pid_t pid = 0;
    if (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0)
    {
        // One that starts anyway would run until closed; it gets a while, then is ended.
        int status = 0;
        // Polls every 10 ms. After about 20 s (some 2000 polls) the child is killed and reaped, so
        // a SIGKILL shows up as exit code 137.
        for (int waited = 0; waitpid (pid, &status, WNOHANG) == 0; waited += 10)
        {
            if (waited > 20000)
            {
                kill (pid, SIGKILL);
                waitpid (pid, &status, 0);
                break;
            }
            juce::Thread::sleep (10);
        }
        run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    }
    posix_spawn_file_actions_destroy (&actions);

    run.out = outFile.loadFileAsString();
    run.err = errFile.loadFileAsString();
    outFile.deleteFile();
    errFile.deleteFile();
    scratch.deleteFile();
    return run;
}

struct NoDesktopCase
{
    const char* name;
    const char* display; // "" = DISPLAY unset
    std::vector<const char*> args;
    int exitCode;
    // Null skips the stdout check; a null stderrContains instead requires stderr to be empty.
    const char* stdoutContains;
    const char* stderrContains;
};

const NoDesktopCase noDesktopCases[] = {
    { "no DISPLAY at all", "", {}, 1, nullptr, "no display: set DISPLAY or run under a desktop session" },
    { "a DISPLAY nobody serves", ":7919", {}, 1, nullptr, "cannot open display ':7919'" },
    { "--help without a display", "", { "--help" }, 0, "Usage: ", nullptr },
    { "--version without a display", "", { "--version" }, 0, "0.", nullptr },
};
} // namespace

TEST (StandaloneStartup, WithoutADisplayItAnswersOrRefusesInOneLine)
{
    ASSERT_TRUE (standalone().existsAsFile()) << standalone().getFullPathName();

    for (const auto& c : noDesktopCases)
    {
        SCOPED_TRACE (c.name);
        juce::StringArray args;
        for (const auto* a : c.args)
            args.add (a);

        const auto run = runWithDisplay (c.display, args);
        EXPECT_EQ (run.exitCode, c.exitCode) << run.err;

        if (c.stderrContains != nullptr)
        {
            EXPECT_TRUE (run.err.contains (c.stderrContains)) << run.err;
            // trimEnd lets a single trailing newline pass, so one line followed by a line break
            // counts as one line.
            EXPECT_EQ (run.err.trimEnd().indexOfChar ('\n'), -1) << "more than one line: " << run.err;
        }
        else
        {
            EXPECT_TRUE (run.err.isEmpty()) << run.err;
        }

        if (c.stdoutContains != nullptr)
            EXPECT_TRUE (run.out.contains (c.stdoutContains)) << run.out;
    }
}
