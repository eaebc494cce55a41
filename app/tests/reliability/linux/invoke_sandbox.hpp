#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/json.hpp"
#include "testing/linux/gateway_fixture.hpp"
#include "testing/linux/run_program.hpp"

namespace velmarinx::testing {

// The program's own command path (velmarinx-invoke) in a sandboxed machine: a temporary home and
// XDG folders, the fake Velmarin command line alone on PATH (with tar and xz for the Node.js
// installs), the gateway on a port of the test's, and a machine that already holds a working
// install: a portable Node.js, Velmarin's data folder and configuration file, and a user Path.
class InvokeSandbox : public GatewayFixture {
  protected:
    InvokeSandbox();

    // What the test profile holds besides the defaults (time scale, gateway port, machine Path).
    Json profile = Json::object();

    // Runs `command` with `args` to its end. `prefix` runs before the program (e.g. a shell that
    // lowers a limit and then runs the rest of its arguments).
    ProgramRun invoke(const std::string& command, const Json& args = Json::object(),
                      const std::vector<std::string>& prefix = {});
    // The same, with the arguments' JSON text as it is.
    ProgramRun invoke_text(const std::string& command, const std::string& args_text,
                           const std::vector<std::string>& prefix = {});

    // Makes install_velmarin run to its end against the fake: Git and the fake's npm found, npm's install
    // succeeding (unless a test says otherwise), and no GitHub, nor any proxy of it, to reach.
    // Its limits are unscaled, as each call starts several programs, which a loaded machine is
    // slow to do.
    void prepare_velmarin_install();

    std::filesystem::path home() const { return root / "home"; }
    std::filesystem::path node_folder() const { return home() / ".local/share/Programs/nodejs"; }
    std::filesystem::path user_path_file() const {
        return home() / ".config/environment.d/60-velmarinx.conf";
    }
    // The working Node.js of the machine (it answers v20.0.0), and whether it is still all there.
    void put_old_node() const;
    bool old_node_intact() const;
    static const std::string& old_config_text();

    // Every file, folder and link under the sandbox, with its content, type and mode, except the
    // fake's own record of calls and the profile; two snapshots differ when anything was touched.
    std::map<std::string, std::string> snapshot() const;
    // Every file's path and content under the sandbox, except the fake's state and those `skip`
    // names, for scanning.
    std::map<std::string, std::string> file_texts(const std::vector<std::filesystem::path>& skip = {}) const;

  private:
    void write_profile() const;
};

// The lines of `text`, without their line ends.
std::vector<std::string> lines_of(const std::string& text);

// The "event ..." lines of an invoke run, and its final answer line.
std::vector<std::string> event_lines(const ProgramRun& run);
std::string answer_line(const ProgramRun& run);

}  // namespace velmarinx::testing
