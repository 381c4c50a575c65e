// Processes for the end-to-end network test and benchmark: yxnetpeer on a
// pseudo-terminal, and a console application on the runner attached to it.
#pragma once

#include <string>
#include <vector>

struct PeerProcess {
    int pid = -1;
    std::string dir;  // private folder holding the line's link
    std::string line; // the pseudo-terminal's link, for --uart
};

// Makes a private folder "TMPDIR/STEM-XXXXXX" (else under /tmp); "" when
// it cannot. Whoever made it removes it.
std::string make_private_dir(const char* stem);

// Starts yxnetpeer with `args` on a new pty; false when it did not come up
// within a few seconds.
bool start_peer(const char* peer_path, const std::vector<std::string>& args, PeerProcess& out);
// Kills the peer at once (SIGKILL: its pty closes with it) and starts a
// fresh one on the same link; false when the new one did not come up.
bool kill_and_restart_peer(const char* peer_path, const std::vector<std::string>& args, PeerProcess& peer);
// Ends the peer this test started (by its process id) and removes its folder.
void stop_peer(PeerProcess& peer);

struct AppRun {
    int status = -1;    // exit status, -1 when it had to be killed
    std::string output; // its standard output
};

// Runs `path args...` with extra environment entries NAME=VALUE; kills it
// after timeout_s seconds.
AppRun run_app(const char* path, const std::vector<std::string>& args, const std::vector<std::string>& env,
               int timeout_s);

// The rest of the output line that starts with `key` and a blank, or "".
std::string line_value(const std::string& output, const std::string& key);
