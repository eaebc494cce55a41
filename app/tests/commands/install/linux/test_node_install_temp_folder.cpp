/*
 * Checks what the installer does when a symbolic link already lies in its private temporary folder
 * under the archive's name. The link leads to a notes file in the user's home, so opening the path
 * for writing would overwrite the notes. With a folder of mode 0700 the install has to succeed and
 * leave the notes alone; with 0777 it has to stop before a request is made. Tests plant the link
 * first and then call install().
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/command_args.hpp"
#include "commands/install/node_install.hpp"
#include "platform/os_layer.hpp"
#include "testing/linux/node_fixtures.hpp"
#include "testing/param_label.hpp"
#include "testing/recording_clock.hpp"
#include "testing/recording_sink.hpp"
#include "testing/sandbox_context.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;

// The install's archive passes through the user's private temporary folder, where an earlier
// run, or another user while the folder stood open, may have left something under its name.
class NodeInstallTempFolder : public testing::WithNodeMirror<::testing::Test> {
  protected:
    void SetUp() override {
        fs::create_directories(root_ / "sysbin");
        for (const char* tool : {"tar", "xz"})
            fs::create_symlink(fs::path("/usr/bin") / tool, root_ / "sysbin" / tool);
        context_ = std::make_unique<CommandContext>(
            testing::sandbox_context(root_.path(), (root_ / "sysbin").string()));
        context_->clock = std::make_shared<testing::RecordingClock>();
        context_->http = make_system_http_client_factory(mirror_->ca_file());
        context_->limits = TimeLimits{1.0};
        context_->app.resources_dir = root_ / "app";
        context_->node_archive_sha256 = archive_->sha256;
        // The target of the planted link; an unchanged text shows that nothing was written through
        // it.
        testing::write_file(root_ / "home/notes.txt", "my notes");
    }

    // Takes the direct route with a working mirror; if ship_archive() was called before, the
    // bundled archive is used instead.
    Outcome install() {
        CommandArgs args;
        args.set("mirror", mirror_->base("good"));
        args.set("method", "direct");
        return install_node(CommandCall{*context_, args, window_});
    }

    void ship_archive() {
        fs::path shipped = root_ / "app/resources/node/node-v22.22.0-linux-x64.tar.xz";
        fs::create_directories(shipped.parent_path());
        fs::copy_file(archive_->file, shipped);
    }

    // The private folder as a run of this user's may have left it, with a link to the user's
    // notes under the archive's name.
    void plant_link_in_folder_with_mode(mode_t mode) {
        fs::create_directories(private_folder());
        // Set separately because the umask cuts down the mode of a new folder: under 022, a
        // request for 0777 would give 0755.
        ASSERT_EQ(::chmod(private_folder().c_str(), mode), 0);
        // The name has to be the one the installer uses for its archive, or the link would not be
        // in its way.
        fs::create_symlink(root_ / "home/notes.txt", private_folder() / "node-installer.tar.xz");
    }

    fs::path private_folder() const { return testing::sandbox_private_temp(root_.path()); }
    std::string notes() const { return testing::read_file(root_ / "home/notes.txt"); }

    testing::TempDir root_;
    std::unique_ptr<CommandContext> context_;
    testing::RecordingSink window_;
};

struct ArchiveSource {
    std::string label;
    // Chooses between copying a bundled archive and writing a download, as either step could
    // follow the link.
    bool shipped = false;
};

class PlantedLink : public NodeInstallTempFolder, public ::testing::WithParamInterface<ArchiveSource> {};

TEST_P(PlantedLink, IsNotWrittenThrough) {
    // Mode 0700 passes the folder check, so the install goes on and meets the link.
    plant_link_in_folder_with_mode(0700);
    if (GetParam().shipped) ship_archive();

    Outcome outcome = install();
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_EQ(notes(), "my notes");
    // A finished install together with unchanged notes shows that the link was no obstacle and was
    // not followed.
    EXPECT_TRUE(fs::exists(root_ / "home/.local/share/Programs/nodejs/bin/node"));
}

INSTANTIATE_TEST_SUITE_P(Sources, PlantedLink,
                         ::testing::Values(ArchiveSource{"Downloaded", false},
                                           ArchiveSource{"Shipped", true}),
                         testing::ParamLabel());

TEST_F(NodeInstallTempFolder, AFolderOthersCouldEnterStopsTheInstallBeforeAnythingIsFetched) {
    // Mode 0777 lets other users in, and that alone has to stop the install, whatever the folder
    // holds.
    plant_link_in_folder_with_mode(0777);
    auto requests_before = mirror_->requests().size();

    Outcome outcome = install();
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), "Failed to prepare the temporary folder: " + private_folder().string() +
                                   " has mode 0777 and may hold files of other users; remove it so "
                                   "that a private one is made");
    EXPECT_EQ(mirror_->requests().size(), requests_before);
    EXPECT_EQ(notes(), "my notes");
    EXPECT_FALSE(fs::exists(root_ / "home/.local/share/Programs/nodejs"));
    // The refused folder is left as it was found, since the message asks the user to remove it.
    EXPECT_TRUE(fs::is_symlink(private_folder() / "node-installer.tar.xz"));
}

}  // namespace
}  // namespace velmarinx
