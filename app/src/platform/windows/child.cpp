#include "platform/windows/child.hpp"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "platform/windows/wide_text.hpp"
#include "platform/windows_pure/batch_file.hpp"
#include "platform/windows_pure/command_line.hpp"
#include "platform/windows_pure/executable_finder.hpp"
#include "platform/windows_pure/node_shim.hpp"
#include "platform/windows_pure/start_lengths.hpp"
#include "support/text.hpp"
#include "support/utf8_path.hpp"

namespace velmarinx {
namespace {

using windows::last_error_text;
using windows::UniqueHandle;
using windows::wide_from_utf8;

// The exit code of a tree ended by us.
constexpr UINT kKilledExitCode = 1;

bool contains_nul(const std::string& text) {
    return text.find('\0') != std::string::npos;
}

std::wstring upper(std::wstring text) {
    if (!text.empty()) CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

// Windows compares variable names without regard to case and wants the block sorted that way:
// the variables keyed by their upper-case names, each with its own spelling and value.
using Variables = std::map<std::wstring, std::pair<std::wstring, std::wstring>>;

Variables child_variables(const ChildCommand& command, const Environment& base) {
    Variables variables;
    for (const auto& [name, value] : base.snapshot()) {
        std::wstring wide_name = wide_from_utf8(name);
        variables.insert_or_assign(upper(wide_name), std::pair{wide_name, wide_from_utf8(value)});
    }
    for (const auto& name : command.removed_environment)
        variables.erase(upper(wide_from_utf8(name)));
    for (const auto& [name, value] : command.environment) {
        if (contains_nul(name) || contains_nul(value)) throw ProcessError("nul byte found in provided data");
        if (name.empty() || name.find('=') != std::string::npos)
            throw ProcessError("invalid environment variable name: " + name);
        std::wstring wide_name = wide_from_utf8(name);
        variables.insert_or_assign(upper(wide_name), std::pair{wide_name, wide_from_utf8(value)});
    }
    return variables;
}

// The lengths of the variables the description sets, as the child would get them.
std::vector<windows::VariableLength> set_lengths(const ChildCommand& command, const Variables& variables) {
    std::vector<windows::VariableLength> lengths;
    for (const auto& [name, value] : command.environment) {
        auto found = variables.find(upper(wide_from_utf8(name)));
        if (found != variables.end()) lengths.push_back({name, found->second.second.size()});
    }
    return lengths;
}

std::string variable(const Variables& variables, const wchar_t* name, std::string_view fallback) {
    auto found = variables.find(name);
    return found == variables.end() ? std::string(fallback) : windows::utf8_from_wide(found->second.second);
}

std::wstring environment_block(const Variables& variables) {
    std::wstring block;
    for (const auto& [key, entry] : variables) {
        block += entry.first;
        block += L'=';
        block += entry.second;
        block += L'\0';
    }
    block += L'\0';
    return block;
}

std::string system_folder(UINT(WINAPI* get)(LPWSTR, UINT)) {
    wchar_t buffer[MAX_PATH + 1];
    UINT length = get(buffer, MAX_PATH + 1);
    return length == 0 || length > MAX_PATH ? std::string()
                                            : windows::utf8_from_wide(std::wstring_view(buffer, length));
}

std::string own_folder() {
    std::wstring buffer(32768, L'\0');
    DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0 || length >= buffer.size()) return {};
    buffer.resize(length);
    return utf8_from_path(std::filesystem::path(buffer).parent_path());
}

// Whether the child is given a PATH of its own, rather than ours.
bool overrides_path(const ChildCommand& command) {
    for (const auto& [name, value] : command.environment)
        if (upper(wide_from_utf8(name)) == L"PATH") return true;
    return false;
}

// Where a bare program name is looked for: the PATH the child is given, when it is given one;
// then, as CreateProcess would, this program's folder, the system folder and the Windows folder;
// then our own PATH. A child that keeps our PATH finds the system's programs before any folder on
// it.
std::string program_search_path(const ChildCommand& command, const Variables& variables,
                                const Environment& base) {
    std::vector<std::string> folders;
    if (overrides_path(command)) folders.push_back(variable(variables, L"PATH", ""));
    folders.insert(folders.end(), {own_folder(), system_folder(GetSystemDirectoryW),
                                   system_folder(GetWindowsDirectoryW), base.path()});
    return join(folders, ";");
}

bool is_file(const std::string& path) {
    DWORD attributes = GetFileAttributesW(wide_from_utf8(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// node and the script a Node.js command's batch shim would run (see node_shim.hpp): node.exe
// beside the shim, else the one on the child's PATH; none when the shim names no script that is
// there, or no node program is found.
struct NodeRun {
    std::string program;
    std::string script;
};

std::optional<NodeRun> node_for_shim(const std::string& shim, const Variables& variables) {
    const std::filesystem::path shim_path = path_from_utf8(shim);
    auto text = read_whole_file(shim_path);
    if (!text) return std::nullopt;
    auto script = windows::shim_script(utf8_from_path(shim_path.filename()), *text);
    if (!script) return std::nullopt;
    const std::filesystem::path folder = shim_path.parent_path();
    const std::string script_path = utf8_from_path(folder / path_from_utf8(*script));
    if (!is_file(script_path)) return std::nullopt;
    std::string node = utf8_from_path(folder / L"node.exe");
    if (!is_file(node)) {
        auto found = windows::find_executable("node", variable(variables, L"PATH", ""), ".EXE", is_file);
        if (!found) return std::nullopt;
        node = *found;
    }
    return NodeRun{node, script_path};
}

SECURITY_ATTRIBUTES inheritable() {
    return SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
}

// An output pipe: our end for overlapped reads (a named pipe, since anonymous pipes cannot be
// read overlapped), the child's end inheritable.
struct PipeEnds {
    UniqueHandle ours, childs;
};

PipeEnds output_pipe() {
    static std::atomic<unsigned long> counter{0};
    std::wstring name = L"\\\\.\\pipe\\velmarinx-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                        std::to_wstring(counter++) + L"-" + std::to_wstring(GetTickCount64());
    PipeEnds ends;
    ends.ours.reset(CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, 65536, 0, nullptr));
    if (!ends.ours.valid()) throw ProcessError(last_error_text());
    SECURITY_ATTRIBUTES attributes = inheritable();
    ends.childs.reset(CreateFileW(name.c_str(), GENERIC_WRITE, 0, &attributes, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!ends.childs.valid()) throw ProcessError(last_error_text());
    return ends;
}

PipeEnds input_pipe() {
    SECURITY_ATTRIBUTES attributes = inheritable();
    HANDLE read = nullptr, write = nullptr;
    if (!CreatePipe(&read, &write, &attributes, 0)) throw ProcessError(last_error_text());
    PipeEnds ends{UniqueHandle(write), UniqueHandle(read)};
    SetHandleInformation(ends.ours.get(), HANDLE_FLAG_INHERIT, 0);
    return ends;
}

UniqueHandle null_device(bool child_reads) {
    SECURITY_ATTRIBUTES attributes = inheritable();
    UniqueHandle device(CreateFileW(L"NUL", child_reads ? GENERIC_READ : GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!device.valid()) throw ProcessError(last_error_text());
    return device;
}

// An inheritable copy of our own standard handle, or the null device when we have none.
UniqueHandle own_stream(DWORD which, bool child_reads) {
    HANDLE own = GetStdHandle(which);
    HANDLE copy = nullptr;
    if (own != nullptr && own != INVALID_HANDLE_VALUE &&
        DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return UniqueHandle(copy);
    return null_device(child_reads);
}

// An inheritable copy of `handle` (a file of ours the child writes to).
UniqueHandle inheritable_copy(HANDLE handle) {
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS))
        throw ProcessError(last_error_text());
    return UniqueHandle(copy);
}

// The child's handle for one stream, and our end when it is a pipe.
UniqueHandle connect_stream(DWORD which, StreamSetting setting, UniqueHandle& ours) {
    const bool child_reads = which == STD_INPUT_HANDLE;
    switch (setting) {
        case StreamSetting::Null:
            return null_device(child_reads);
        case StreamSetting::Pipe: {
            PipeEnds ends = child_reads ? input_pipe() : output_pipe();
            ours = std::move(ends.ours);
            return std::move(ends.childs);
        }
        case StreamSetting::Inherit:
        case StreamSetting::Default:
            break;
    }
    return own_stream(which, child_reads);
}

// The attribute list that limits what the child inherits to the handles named in it.
class HandleList {
  public:
    explicit HandleList(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        if (!InitializeProcThreadAttributeList(list_, 1, 0, &size)) throw ProcessError(last_error_text());
        initialized_ = true;
        if (!UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                       handles_.size() * sizeof(HANDLE), nullptr, nullptr))
            throw ProcessError(last_error_text());
    }
    ~HandleList() {
        if (initialized_) DeleteProcThreadAttributeList(list_);
    }
    HandleList(const HandleList&) = delete;
    HandleList& operator=(const HandleList&) = delete;
    LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

  private:
    std::vector<HANDLE> handles_;
    std::vector<unsigned char> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
    bool initialized_ = false;
};

}  // namespace

Child::~Child() {
    // Let go of, not ended: what the child started runs on, as it would after a normal end.
    if (job_) job_->release();
}

std::optional<ExitStatus> Child::try_wait() {
    if (status_) return status_;
    if (WaitForSingleObject(process_.get(), 0) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_.get(), &code);
    // Exit codes are 32-bit; the status keeps their bits, shown in hex from 0x80000000.
    status_ = ExitStatus{ExitStatus::Kind::Exited, static_cast<int>(code)};
    return status_;
}

ExitStatus Child::wait() {
    while (!try_wait())
        WaitForSingleObject(process_.get(), INFINITE);
    return *status_;
}

void Child::kill_tree() {
    if (job_) job_->terminate(kKilledExitCode);
}

void Child::release_tree() {
    if (job_) job_->release();
}

Child start_child(const ChildCommand& command, const Environment& base, HANDLE error_output) {
    if (contains_nul(command.program)) throw ProcessError("nul byte found in provided data");
    for (const auto& argument : command.arguments)
        if (contains_nul(argument)) throw ProcessError("nul byte found in provided data");
    const Variables variables = child_variables(command, base);

    auto resolved = windows::find_executable(command.program, program_search_path(command, variables, base),
                                             variable(variables, L"PATHEXT", ""), is_file);
    if (!resolved) throw ProcessError("program not found");
    // Named as the file that runs: "velmarin.CMD." starts velmarin.CMD, under cmd.exe.
    resolved = windows::as_opened(*resolved);
    // A batch file runs under cmd.exe, which reads its command line by rules of its own: no
    // quoting keeps an argument from being taken as a command there. A Node.js command's shim
    // (npm, velmarin) is run as node with the shim's script instead; any other batch file is
    // started without arguments only. Only our own tools' fixed lines may go through cmd, and
    // those name cmd itself.
    std::vector<std::string> arguments = command.arguments;
    if (windows::is_batch_file(*resolved)) {
        if (auto node = node_for_shim(*resolved, variables)) {
            // Built in order rather than by inserting at the front, which GCC 12 at -O3 takes
            // for a null dereference inside std::string's copy.
            std::vector<std::string> with_script;
            with_script.reserve(arguments.size() + 1);
            with_script.push_back(std::move(node->script));
            with_script.insert(with_script.end(), std::make_move_iterator(arguments.begin()),
                               std::make_move_iterator(arguments.end()));
            arguments = std::move(with_script);
            resolved = node->program;
        } else if (!arguments.empty()) {
            throw ProcessError("a batch file is not started with arguments");
        }
    }
    auto line = windows::command_line(*resolved, arguments);
    if (!line) throw ProcessError(line.error());
    std::wstring wide_line = wide_from_utf8(*line);
    std::wstring application = wide_from_utf8(*resolved);
    std::wstring block = environment_block(variables);
    // Refused here rather than cut on the way: a child given a piece of its argument or setting
    // would run on it and report success.
    if (auto fits = windows::check_start_lengths(wide_line.size(), set_lengths(command, variables)); !fits)
        throw ProcessError(fits.error());

    auto job = windows::Job::create();
    if (!job) throw ProcessError(job.error());

    UniqueHandle in_ours, out_ours, err_ours;
    StreamSetting in =
        command.stdin_setting == StreamSetting::Default ? StreamSetting::Null : command.stdin_setting;
    UniqueHandle child_in = connect_stream(STD_INPUT_HANDLE, in, in_ours);
    UniqueHandle child_out = connect_stream(STD_OUTPUT_HANDLE, command.stdout_setting, out_ours);
    UniqueHandle child_err = error_output != nullptr
                                 ? inheritable_copy(error_output)
                                 : connect_stream(STD_ERROR_HANDLE, command.stderr_setting, err_ours);
    HandleList inherited({child_in.get(), child_out.get(), child_err.get()});

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = child_in.get();
    startup.StartupInfo.hStdOutput = child_out.get();
    startup.StartupInfo.hStdError = child_err.get();
    startup.lpAttributeList = inherited.get();

    // Suspended until it is in its job, so that nothing it starts can escape the job.
    const DWORD flags =
        CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(application.c_str(), wide_line.data(), nullptr, nullptr, TRUE, flags, block.data(),
                        nullptr, &startup.StartupInfo, &info))
        throw ProcessError(last_error_text());
    UniqueHandle process(info.hProcess), thread(info.hThread);
    if (auto assigned = job->assign(process.get()); !assigned) {
        TerminateProcess(process.get(), kKilledExitCode);
        throw ProcessError(assigned.error());
    }
    ResumeThread(thread.get());

    Child child(std::move(process), info.dwProcessId, std::make_unique<windows::Job>(std::move(job).value()));
    child.stdin_ = std::move(in_ours);
    child.stdout_ = std::move(out_ours);
    child.stderr_ = std::move(err_ours);
    return child;
}

}  // namespace velmarinx
