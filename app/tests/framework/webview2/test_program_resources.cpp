/*
 * Reads the icon, version block and manifest out of the built program and compares them with fixed
 * values, with the application's own context and with the manifest source. One module handle is
 * opened for the whole suite, and the lookups copy what they find into strings and vectors. The
 * tests then pick fields out of those bytes by offset; the version block is first parsed into a
 * tree, which is searched by key. Each test ends by listing languages and names, so an additional
 * copy of a resource is noticed as well.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/window_context.hpp"
#include "framework/embedded_assets.hpp"
#include "platform/windows/wide_text.hpp"
#include "support/utf8_path.hpp"

namespace velmarinx {
namespace {

constexpr WORD kEnglishUnitedStates = 1033;
constexpr WORD kAppIconGroup = 32512;

// The built program's resources, read as the system reads them: the file loaded as data, its
// resources looked up by type, name and language.
class ProgramResources : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const std::wstring path = (path_from_utf8(VELMARINX_BIN_DIR) / "velmarinx.exe").wstring();
        // Loaded this way the program's code does not run and its imports are not resolved. The
        // handle serves for resource lookups only.
        program_ =
            LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    }
    static void TearDownTestSuite() {
        if (program_ != nullptr) FreeLibrary(program_);
        program_ = nullptr;
    }
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the handle
    // without checking it.
    void SetUp() override { ASSERT_NE(program_, nullptr) << windows::last_error_text(); }

    // The bytes of one resource in English (United States); empty when there is none.
    static std::string resource(LPCWSTR type, WORD id) {
        HRSRC found = FindResourceExW(program_, type, MAKEINTRESOURCEW(id), kEnglishUnitedStates);
        if (found == nullptr) return {};
        // The loaded resource is a view into the module and is not freed separately. The size
        // comes from the handle that was found, not from the loaded one.
        HGLOBAL loaded = LoadResource(program_, found);
        const auto* bytes = static_cast<const char*>(LockResource(loaded));
        // The length is given explicitly because the bytes may contain zeros. The copy does not
        // depend on the module staying loaded.
        return bytes == nullptr ? std::string() : std::string(bytes, SizeofResource(program_, found));
    }

    // Every language a resource is there in.
    static std::vector<WORD> languages(LPCWSTR type, WORD id) {
        std::vector<WORD> found;
        EnumResourceLanguagesW(
            program_, type, MAKEINTRESOURCEW(id),
            [](HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR list) -> BOOL {
                // A lambda without captures is needed to serve as a system callback, so the list
                // travels through the LONG_PTR argument and is cast back here.
                reinterpret_cast<std::vector<WORD>*>(list)->push_back(language);
                // TRUE asks for the next entry; FALSE would end the listing after the first.
                return TRUE;
            },
            reinterpret_cast<LONG_PTR>(&found));
        return found;
    }

    // The names of every resource of a type.
    static std::vector<WORD> names(LPCWSTR type) {
        std::vector<WORD> found;
        EnumResourceNamesW(
            program_, type,
            [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR list) -> BOOL {
                // A name is either a small number stored in the pointer itself or a real pointer
                // to text. Only numbers fit this list, so text names are passed over.
                if (IS_INTRESOURCE(name))
                    reinterpret_cast<std::vector<WORD>*>(list)->push_back(
                        static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name)));
                return TRUE;
            },
            reinterpret_cast<LONG_PTR>(&found));
        return found;
    }

    static HMODULE program_;
};

HMODULE ProgramResources::program_ = nullptr;

// Offsets in a resource need not suit the alignment of T, hence memcpy instead of a cast. A read
// that would pass the end gives zero: a WORD at offset 5 of 6 bytes needs 7, so it comes back as
// 0. The parser's loops rely on that zero to stop.
template <class T>
T read_at(const std::string& bytes, std::size_t offset) {
    T value{};
    if (offset + sizeof(T) <= bytes.size()) std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

TEST_F(ProgramResources, TheIconGroupHoldsTheFiveImagesInOrder) {
    // The group is a directory: six bytes of header with the type at 2 and the count at 4, then
    // fourteen bytes for each image. Five images make 6 + 5 * 14 = 76 bytes.
    const std::string group = resource(RT_GROUP_ICON, kAppIconGroup);
    ASSERT_GE(group.size(), 6u);
    EXPECT_EQ(read_at<WORD>(group, 2), 1) << "an icon group";
    ASSERT_EQ(read_at<WORD>(group, 4), 5);
    ASSERT_EQ(group.size(), 6u + 5u * 14u);

    struct Expected {
        int size;
        int bits;
        bool png;
    };
    // The order is part of the check, as entry i is compared with row i.
    const Expected expected[] = {
        {16, 8, false}, {32, 32, false}, {48, 32, false}, {128, 32, false}, {256, 32, true}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE("image " + std::to_string(i + 1));
        // For the third image, i = 2, this gives 6 + 28 = 34.
        const std::size_t entry = 6 + static_cast<std::size_t>(i) * 14;
        // Width and height 0 stand for 256.
        const int width = read_at<BYTE>(group, entry) == 0 ? 256 : read_at<BYTE>(group, entry);
        const int height = read_at<BYTE>(group, entry + 1) == 0 ? 256 : read_at<BYTE>(group, entry + 1);
        EXPECT_EQ(width, expected[i].size);
        EXPECT_EQ(height, expected[i].size);
        EXPECT_EQ(read_at<WORD>(group, entry + 6), expected[i].bits);

        // The entry holds no pixels, only the number of a separate icon resource at offset 12 and
        // that resource's size in bytes at offset 8. Both must agree with what is stored.
        const std::string image = resource(RT_ICON, read_at<WORD>(group, entry + 12));
        ASSERT_EQ(image.size(), read_at<DWORD>(group, entry + 8));
        if (expected[i].png) {
            // After the eight signature bytes come the chunk's length and name, four bytes each,
            // so the width lies at 16 to 19 and the height at 20 to 23. The low two bytes of each
            // are read: 1 and 0 give 1 << 8 | 0 = 256.
            ASSERT_TRUE(image.starts_with("\x89PNG\r\n\x1a\n"));
            // The first chunk, IHDR, gives the size in network byte order.
            EXPECT_EQ(static_cast<unsigned char>(image[18]) << 8 | static_cast<unsigned char>(image[19]),
                      256);
            EXPECT_EQ(static_cast<unsigned char>(image[22]) << 8 | static_cast<unsigned char>(image[23]),
                      256);
        } else {
            // A bitmap inside an icon begins directly with this header, without the file header of
            // a .bmp. Its height counts colour rows and mask rows together, so the 32-pixel image
            // states 64.
            const auto header = read_at<BITMAPINFOHEADER>(image, 0);
            EXPECT_EQ(header.biSize, sizeof(BITMAPINFOHEADER));
            EXPECT_EQ(header.biWidth, expected[i].size);
            EXPECT_EQ(header.biHeight, 2 * expected[i].size) << "the image and its mask";
            EXPECT_EQ(header.biBitCount, expected[i].bits);
        }
    }
    EXPECT_EQ(languages(RT_GROUP_ICON, kAppIconGroup), std::vector<WORD>{kEnglishUnitedStates});
    EXPECT_EQ(names(RT_GROUP_ICON), std::vector<WORD>{kAppIconGroup});
}

// One node of a version block: a key, its value's bytes and its children.
struct VersionNode {
    std::wstring key;
    // Raw bytes as stored: UTF-16 for a text, a binary structure otherwise.
    std::string value;
    WORD type = 0;  // 1: the value is text
    std::vector<VersionNode> children;
};

// Rounds up to a multiple of four and leaves multiples as they are: 5 becomes 8, 8 stays 8.
// Offsets are counted from the start of the whole block, not of the node.
std::size_t aligned(std::size_t offset) {
    return (offset + 3) & ~static_cast<std::size_t>(3);
}

// Reads one node and, by recursion, its children. A node is three WORDs (length, value length,
// type), a zero-terminated key, padding, the value, padding and then the children. The offset
// behind the node is returned through next without alignment, so the caller rounds it up before
// reading a sibling.
VersionNode parse_version_node(const std::string& bytes, std::size_t offset, std::size_t* next) {
    VersionNode node;
    const std::size_t length = read_at<WORD>(bytes, offset);
    const std::size_t value_length = read_at<WORD>(bytes, offset + 2);
    node.type = read_at<WORD>(bytes, offset + 4);
    // A stated length that runs past the block is cut to what is there.
    const std::size_t end = std::min(offset + length, bytes.size());
    std::size_t at = offset + 6;
    while (at + 2 <= end && read_at<WCHAR>(bytes, at) != 0) {
        node.key += static_cast<wchar_t>(read_at<WCHAR>(bytes, at));
        at += 2;
    }
    // Steps over the key's terminating zero and the padding. For the root, the 15 characters of
    // its key end at 6 + 30 = 36, so the value starts at aligned(38) = 40.
    at = aligned(at + 2);
    // A text value counts its characters with the terminating zero; any other, its bytes.
    const std::size_t value_bytes = node.type == 1 ? value_length * 2 : value_length;
    // Start and length are both held within the node, since substr throws when the start lies past
    // the end of the string.
    node.value = bytes.substr(std::min(at, end), std::min(value_bytes, end - std::min(at, end)));
    at = aligned(at + value_bytes);
    // A child needs at least its six header bytes. A length of zero has to end the loop, because
    // such a node would not move the offset forward.
    while (at + 6 <= end && read_at<WORD>(bytes, at) != 0) {
        std::size_t after = 0;
        node.children.push_back(parse_version_node(bytes, at, &after));
        at = aligned(after);
    }
    *next = offset + length;
    return node;
}

// Stored texts may end in zeros, which are removed so that the result compares equal to an
// ordinary string. A wchar_t is two bytes on Windows, so the bytes can be copied straight in.
std::string text_value(const VersionNode& node) {
    std::wstring text(node.value.size() / 2, L'\0');
    std::memcpy(text.data(), node.value.data(), text.size() * 2);
    while (!text.empty() && text.back() == L'\0')
        text.pop_back();
    return windows::utf8_from_wide(text);
}

// Gives the first child with this key, or null. The pointer leads into the node's own vector, so
// the node has to outlive it.
const VersionNode* child(const VersionNode& node, const std::wstring& key) {
    for (const VersionNode& c : node.children)
        if (c.key == key) return &c;
    return nullptr;
}

TEST_F(ProgramResources, TheVersionBlockNamesTheApplicationAndItsVersion) {
    const std::string block = resource(RT_VERSION, 1);
    ASSERT_FALSE(block.empty());
    std::size_t end = 0;
    const VersionNode root = parse_version_node(block, 0, &end);
    EXPECT_EQ(root.key, L"VS_VERSION_INFO");

    // Checked first because read_at would turn a value that is too short into zeros.
    ASSERT_EQ(root.value.size(), sizeof(VS_FIXEDFILEINFO));
    const auto fixed = read_at<VS_FIXEDFILEINFO>(root.value, 0);
    EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
    // Each half packs two numbers, the higher one in the upper WORD: 0x00000004 is 0 and 4,
    // 0x00050000 is 5 and 0, together 0.4.5.0.
    EXPECT_EQ(fixed.dwFileVersionMS, 0x00000004u) << "0.4";
    EXPECT_EQ(fixed.dwFileVersionLS, 0x00050000u) << "5.0";
    EXPECT_EQ(fixed.dwProductVersionMS, 0x00000004u);
    EXPECT_EQ(fixed.dwProductVersionLS, 0x00050000u);
    EXPECT_EQ(fixed.dwFileFlagsMask, 0x3Fu);
    EXPECT_EQ(fixed.dwFileFlags, 0u);
    EXPECT_EQ(fixed.dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
    EXPECT_EQ(fixed.dwFileType, static_cast<DWORD>(VFT_APP));

    // The texts are the application's own: its product name and the version it answers with.
    const AppContext context = build_window_context(embedded_asset_table());
    const VersionNode* strings = child(root, L"StringFileInfo");
    ASSERT_NE(strings, nullptr);
    ASSERT_EQ(strings->children.size(), 1u);
    // The key spells the language and code page of the texts in hexadecimal: 0000 and 04b0, which
    // is 1200. The Translation value checked further down must hold the same pair, as readers form
    // this key from it.
    EXPECT_EQ(strings->children[0].key, L"000004b0");
    std::vector<std::pair<std::string, std::string>> entries;
    for (const VersionNode& entry : strings->children[0].children)
        entries.emplace_back(windows::utf8_from_wide(entry.key), text_value(entry));
    const std::vector<std::pair<std::string, std::string>> expected{
        {"CompanyName", "dorvel"},
        {"FileDescription", context.config.product_name},
        {"FileVersion", context.package.version.text()},
        {"ProductName", context.config.product_name},
        {"ProductVersion", context.package.version.text()}};
    EXPECT_EQ(entries, expected);
    // The entries above were compared with the context; these literals fix the context itself, so
    // the two cannot change together unnoticed.
    EXPECT_EQ(context.config.product_name, "VelmarinX-Full");
    EXPECT_EQ(context.package.version.text(), "0.4.5");

    const VersionNode* variables = child(root, L"VarFileInfo");
    ASSERT_NE(variables, nullptr);
    const VersionNode* translation = child(*variables, L"Translation");
    ASSERT_NE(translation, nullptr);
    ASSERT_EQ(translation->value.size(), 4u);
    EXPECT_EQ(read_at<WORD>(translation->value, 0), 0x0000) << "language neutral";
    EXPECT_EQ(read_at<WORD>(translation->value, 2), 1200) << "Unicode";

    EXPECT_EQ(languages(RT_VERSION, 1), std::vector<WORD>{kEnglishUnitedStates});
    EXPECT_EQ(names(RT_VERSION), std::vector<WORD>{1});
}

TEST_F(ProgramResources, TheManifestAsksForCommonControlsAndNothingElse) {
    const std::string manifest = resource(RT_MANIFEST, 1);
    std::ifstream source(
        path_from_utf8(VELMARINX_SOURCE_DIR) / "app" / "resources" / "windows" / "velmarinx.manifest",
        std::ios::binary);
    // The source is opened in binary mode, so its line endings are compared exactly as they stand
    // in the file.
    std::stringstream expected;
    expected << source.rdbuf();
    EXPECT_EQ(manifest, expected.str());
    EXPECT_NE(manifest.find(R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0" )"
                            R"(processorArchitecture="*")"),
              std::string::npos);
    EXPECT_NE(manifest.find(R"(language="*")"), std::string::npos);
    // No execution level (the program runs with its user's rights), no DPI awareness, no
    // operating-system compatibility.
    for (const char* absent : {"requestedExecutionLevel", "trustInfo", "dpiAware", "compatibility"})
        EXPECT_EQ(manifest.find(absent), std::string::npos) << absent;
    EXPECT_EQ(languages(RT_MANIFEST, 1), std::vector<WORD>{kEnglishUnitedStates});
    EXPECT_EQ(names(RT_MANIFEST), std::vector<WORD>{1});
}

}  // namespace
}  // namespace velmarinx
