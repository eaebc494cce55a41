#include "testing/fixture_server.hpp"

#include <fstream>

#include "support/utf8_path.hpp"

namespace velmarinx::testing {

FixtureServer::FixtureServer(const Json& routes, double stall_seconds,
                             const std::vector<std::string>& extra_args, bool trusted) {
    Json server_routes = routes;
    for (auto& [route, answer] : server_routes.items()) {
        if (answer.contains("bodyFile"))
            answer["bodyFile"] = server_file(path_from_utf8(answer["bodyFile"].get<std::string>()));
    }
    std::ofstream(dir_ / "routes.json") << server_routes.dump();

    const std::string script = std::string(VELMARINX_SOURCE_DIR) + "/tests/fixtures/http_server.py";
    std::vector<std::string> args{script,
                                  "--tls-dir",
                                  server_file(dir_ / "tls"),
                                  "--routes",
                                  server_file(dir_ / "routes.json"),
                                  "--log",
                                  server_file(dir_ / "requests.log"),
                                  "--stall-seconds",
                                  std::to_string(stall_seconds)};
    for (const auto& arg : extra_args)
        args.push_back(server_argument(arg));

    Json started = start(std::move(args));
    try {
        http_port_ = started.at("http").get<int>();
        https_port_ = started.at("https").get<int>();
        ca_file_ = local_file(started.at("caFile").get<std::string>());
        if (trusted) trust(ca_file_);
    } catch (...) {
        stop();
        throw;
    }
}

FixtureServer::~FixtureServer() {
    stop();
}

std::string FixtureServer::http_url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(http_port_) + path;
}

std::string FixtureServer::https_url(const std::string& path) const {
    return "https://" + https_host() + ":" + std::to_string(https_port_) + path;
}

std::vector<Json> FixtureServer::requests() const {
    std::vector<Json> lines;
    std::ifstream in(dir_ / "requests.log");
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) lines.push_back(Json::parse(line));
    }
    return lines;
}

}  // namespace velmarinx::testing
