// Start-up steps, a later scene update and the slowest frame of each mouse and panel action, headless, for
// generated organisations of four levels with 1000, 10,000 and 100,000 units. Goals: start-up within 1 s at
// 10,000 units and 3 s at 100,000 (the drawing of the first frame comes on top: bench/run.sh measures it); no
// action frame over 100 ms. Run from the source folder, where the report's font is. `bench_scale 1000 10000`
// picks the sizes.

#include "app/FreedMemory.h"
#include "bench/BenchSupport.h"
#include "model/Selection.h"
#include "model/UnitTree.h"
#include "panels/FilterWindow.h"
#include "panels/MultiUnitWindow.h"
#include "panels/SearchWindow.h"
#include "panels/SummaryWindow.h"
#include "report/Report.h"
#include "scene/ColourTextures.h"
#include "scene/Layout.h"
#include "scene/LinkLines.h"
#include "scene/OrbitCamera.h"
#include "scene/Picking.h"
#include "scene/SpherePainting.h"

#include <imgui_internal.h>
#include <irrlicht.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace irr;

namespace {

// Applies to sizes below 100,000, though main marks nothing as late below 10,000 units.
constexpr double START_GOAL_10K_MS = 1000.0;
constexpr double START_GOAL_100K_MS = 3000.0;
constexpr double FRAME_GOAL_MS = 100.0;
// Also the smallest selection for which the report is measured at all, so a run with 1000 units
// has no report lines.
constexpr int REPORT_PAGES = 10000;
// What the frame loop gives the report each frame.
constexpr std::chrono::milliseconds REPORT_FRAME_BUDGET{30};

// The step returns nothing through here: callers capture variables by reference to get results
// out. Only the call itself lies between the two clock readings.
template <typename Step> double millis(Step&& step) {
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The median of several runs of a step that each frame repeats.
template <typename Step> double medianMillis(Step&& step) {
    // An odd number, so one run is the middle one. The step really runs nine times, and whatever
    // it changes adds up.
    constexpr int RUNS = 9;
    std::vector<double> times;
    for (int run = 0; run < RUNS; ++run) {
        times.push_back(millis(step));
    }
    // Puts the fifth smallest of the nine times at index 4 without sorting the rest; a single slow
    // run cannot shift the result.
    std::nth_element(times.begin(), times.begin() + RUNS / 2, times.end());
    return times[RUNS / 2];
}

// Four levels: the root, then every unit the parent of `fanOut` units, filled level by level in file order.
void writeOrganisation(const std::filesystem::path& folder, int units) {
    // The cube root rounded up leaves room for all units within three levels below the root. For
    // 10,000 units it is 21.5, so 22: the levels hold 1, 22, 484 and the remaining 9493 units.
    const int fanOut = static_cast<int>(std::ceil(std::cbrt(static_cast<double>(units))));
    std::ofstream nodes(folder / "nodes.txt");
    std::ofstream details(folder / "nodesD.txt");
    for (int id = 1; id <= units; ++id) {
        // Ids start at 1, and 0 stands for the root's missing parent. With a fan-out of 22, ids 2
        // to 23 get parent 1 and id 24 gets (24 - 2) / 22 + 1 = 2. A parent's id is smaller than
        // its children's, so its line comes first in the file.
        const int parent = id == 1 ? 0 : (id - 2) / fanOut + 1;
        nodes << id << ' ' << parent << '\n';
        // Fields are separated by spaces, so the texts use underscores to stay single words. Staff
        // runs from 5 to 204, which lets the later filter for more than 0 staff match every unit.
        // The loss is zero or negative.
        details << id << " Unit_" << id << " Head_of_unit_" << id << ' ' << 5 + id % 200 << ' '
                << 100000 + id % 5000 << ".5 " << 60000 + id % 3000 << " " << 80000 + id % 7000 << " "
                << -(id % 900) << " Works_on_part_" << id << "_of_the_plan Delivered_the_plan_" << id << '\n';
    }
}

// One printed line. A goal of 0 means that the time is shown but not judged. The label is a bare
// pointer, so it has to be a string literal or something else that outlives the results.
struct Result {
    const char* what;
    double ms;
    double goal;
};

// Runs one organisation size from files to report. The start-up builds the tree, scene and camera;
// the mouse actions then work on that scene, and the panel actions on the state the mouse left
// behind. The steps share the members below, so moving one changes what the later ones measure.
class ScaleBench {
  public:
    explicit ScaleBench(int units) : units(units), organisation(std::make_unique<Organisation>(units)) {}

    bool run(std::vector<Result>& results) {
        std::string pattern = (std::filesystem::temp_directory_path() / "varnok-scale-XXXXXX").string();
        // mkdtemp replaces the X's in the string itself, so the pattern has to be a writable
        // buffer and holds the real folder name afterwards.
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            return false;
        }
        folder = pattern;
        writeOrganisation(folder, units);
        startUp(results);
        actions(results);
        // The two text files are read during start-up alone, and the report gets a folder of its
        // own, so nothing needs this one any longer.
        std::filesystem::remove_all(folder);
        return true;
    }

    // The device is still null when the folder could not be made. This body runs before the
    // members are destroyed, so the device is released while the organisation and the textures
    // still exist.
    ~ScaleBench() {
        if (device != nullptr) {
            device->drop();
        }
    }

  private:
    void startUp(std::vector<Result>& results) {
        const double startGoal = units >= 100000 ? START_GOAL_100K_MS : START_GOAL_10K_MS;
        Organisation& org = *organisation;
        UnitTree& tree = org.tree;
        double total = 0.0;
        // Records a start-up step without a goal of its own and adds it to the total, which is
        // judged instead. The work is done while the argument is evaluated, before this lambda is
        // entered. Making the device, textures and camera does not go through here and is left out
        // of the total.
        const auto step = [&](const char* what, double ms) {
            results.push_back({what, ms, 0.0});
            total += ms;
        };
        step("read nodes.txt", millis([&] {
                 const int pairs = loadNodes((folder / "nodes.txt").string(), units, org.table.data(),
                                             org.records.data(), units, &org.messages);
                 // The tree points into the organisation's table instead of owning a copy, so the
                 // organisation has to outlive every use of the tree.
                 tree.nodes = org.table.data();
                 tree.count = static_cast<uint32_t>(units);
                 tree.filled = static_cast<uint32_t>(pairs);
             }));
        step("assemble the tree", millis([&] {
                 // Has to come first: the next line passes the chosen root on as the start of the
                 // assembly.
                 chooseRoot(tree);
                 tree.buildTree(tree.root, &org.messages);
             }));
        step("read nodesD.txt",
             millis([&] { tree.loadDetails((folder / "nodesD.txt").string(), &org.messages); }));

        SIrrlichtCreationParameters params;
        // A console device with the null driver needs neither a window nor a graphics card: the
        // scene is walked as usual, but nothing is rendered.
        params.DeviceType = EIDT_CONSOLE;
        params.DriverType = video::EDT_NULL;
        params.WindowSize = core::dimension2du(1080, 603);
        params.LoggingLevel = ELL_NONE;
        device = createDeviceEx(params);
        smgr = device->getSceneManager();
        // The layout below hands the plain texture to the spheres, so the textures have to exist
        // before it.
        textures = createColourTextures(device->getVideoDriver());
        rig = createCameraRig(smgr);
        addCameraLight(rig, smgr);
        step("lay out and make the spheres", millis([&] {
                 LayoutUnit(tree.root, smgr, SphereStyle{textures.PlainTexture}, core::vector3df(0, 0, 0),
                            core::vector3df(0, 0, 0));
             }));
        // The search frames in guiActions scan these names, so they have to be gathered before the
        // panels are measured.
        step("search names", millis([&] { search.refreshUnitNames(tree); }));
        centreOnOrigin(orbit, rig);
        placeCamera(orbit, rig.camera, 0, 0);
        // Timed once and counted as start-up, because one-off work of the first pass would vanish
        // in a median. The later updates are measured separately below.
        step("first scene update (no drawing)", millis([&] { smgr->drawAll(); }));
        results.push_back({"start-up in all", total, startGoal});
        // What every frame that draws the scene spends on it before the renderer draws: the walk of the
        // scene and the batch's pass over its spheres, for a camera at rest and one turning, and the link
        // lines gathered after it.
        results.push_back({"scene update, a later frame", medianMillis([&] { smgr->drawAll(); }), 0.0});
        // The camera turns before each of the nine updates and is not turned back, so the probe
        // points and mouse actions that follow use the turned view.
        results.push_back({"scene update, camera turning", medianMillis([&] {
                               turnBy(orbit, 2, 0);
                               placeCamera(orbit, rig.camera, 0, 0);
                               smgr->drawAll();
                           }),
                           0.0});
        // Kept outside the timed step, so the runs share one buffer, as opposed to paying for a
        // new one each time.
        LinkLineBuffer lines;
        results.push_back(
            {"link lines gathered", medianMillis([&] { CollectUnitLinks(tree.root, lines); }), 0.0});
    }

    // Fills the struct with pointers to this object's members, so the selection and hover state
    // left by one action are what the next one finds. It must not be used after the bench is gone.
    SceneMouse sceneMouse() {
        SceneMouse scene;
        scene.smgr = smgr;
        scene.driver = device->getVideoDriver();
        scene.cameraNode = rig.camera;
        scene.tree = &organisation->tree;
        scene.selection = &selection;
        scene.textures = &textures;
        scene.camera = &orbit;
        scene.pointer = &pointer;
        return scene;
    }

    // Points on the screen: the projected centres of units spread over the table, and empty corners.
    std::vector<core::position2di> probes() {
        // The two corners come first, so front() is the empty point at (2, 2), while back() is the
        // last unit projected, if there was one. The hover steps in actions rely on this order.
        std::vector<core::position2di> points{{2, 2}, {1077, 600}};
        scene::ISceneCollisionManager* collisions = smgr->getSceneCollisionManager();
        const UnitTree& tree = organisation->tree;
        // Takes about 16 units at even distances: 10,000 units give a step of 625 and 16 points,
        // 1000 give a step of 62 and 17. The lower bound of 1 keeps the loop moving when there are
        // fewer than 16 units.
        for (uint32_t i = 0; i < tree.count; i += std::max<uint32_t>(1, tree.count / 16)) {
            if (tree.nodes[i]->sceneNode != nullptr) {
                points.push_back(
                    collisions->getScreenCoordinatesFrom3DPosition(tree.nodes[i]->sceneNode->getPosition()));
            }
        }
        return points;
    }

    // Times the action at each point separately and keeps the slowest. State carries over from
    // point to point, so the order of the points matters. Without points the result is 0.
    template <typename Action> double worst(const std::vector<core::position2di>& points, Action&& action) {
        double slowest = 0.0;
        for (const core::position2di& point : points) {
            slowest = std::max(slowest, millis([&] { action(point); }));
        }
        return slowest;
    }

    // The position is held twice in the input, as two numbers and as a point, and both have to
    // agree. Buttons and CTRL keep their defaults until the caller sets them.
    static PointerInput at(const core::position2di& point) {
        PointerInput input;
        input.mouseX = point.X;
        input.mouseY = point.Y;
        input.cursor = point;
        return input;
    }

    // The panels do not paint spheres themselves but return a list of units to repaint. Applying
    // it inside the timed step makes the painting part of the measured frame.
    void applyRepaints(const PanelRequests& requests) {
        for (const SphereRepaint& repaint : requests.repaint) {
            SphereState state;
            state.selected = repaint.selected;
            paintSphere(repaint.unit->sceneNode, textures, state);
        }
    }

    void actions(std::vector<Result>& results) {
        SceneMouse scene = sceneMouse();
        const std::vector<core::position2di> points = probes();
        // The first hover lists the scene's boxes for the screen index; the first after the camera moved
        // tests every box against the ray, the second places the boxes in screen cells anew; the rest only
        // look the index up.
        results.push_back(
            {"hover, first of all", millis([&] { UpdateHover(scene, at(points.back())); }), FRAME_GOAL_MS});
        // Stands in for a camera move: the index has to treat its view as unknown although the
        // camera stays where it is.
        pointer.screenIndex.viewKnown = false;
        results.push_back({"hover, first after the camera moved",
                           millis([&] { UpdateHover(scene, at(points.back())); }), FRAME_GOAL_MS});
        results.push_back({"hover, second after the camera moved",
                           millis([&] { UpdateHover(scene, at(points.front())); }), FRAME_GOAL_MS});
        results.push_back({"hover",
                           worst(points, [&](const core::position2di& p) { UpdateHover(scene, at(p)); }),
                           FRAME_GOAL_MS});
        results.push_back({"plain click",
                           worst(points,
                                 [&](const core::position2di& p) {
                                     PointerInput input = at(p);
                                     input.leftClicked = true;
                                     plainClick(scene, input);
                                     // Part of the timed step, so the cost of following up the
                                     // click is included.
                                     updateFocus(orbit, selection, textures, false);
                                 }),
                           FRAME_GOAL_MS});
        results.push_back({"CTRL + click",
                           worst(points,
                                 [&](const core::position2di& p) {
                                     PointerInput input = at(p);
                                     input.leftClicked = true;
                                     input.ctrl = true;
                                     ctrlClick(scene, input);
                                 }),
                           FRAME_GOAL_MS});
        // A rectangle over the whole window, from an empty selection, then again over a full one.
        const auto release = [&] {
            PointerInput input = at({1079, 602});
            input.leftReleased = true;
            pointer.DragRectangle = core::recti(0, 0, 1079, 602);
            releaseLeft(scene, input);
        };
        // The clicks above leave units selected; without this the first rectangle would not start
        // from an empty selection.
        ClearSelection(selection, textures);
        results.push_back({"rectangle over everything", millis(release), FRAME_GOAL_MS});
        results.push_back({"rectangle again, all selected", millis(release), FRAME_GOAL_MS});
        std::printf("  (the rectangle caught %zu units)\n", selection.count());
        // Has to run while the rectangle's selection is still there, because the next action
        // clears it.
        results.push_back({"summary totals", millis([&] { summaryTotals(selection); }), FRAME_GOAL_MS});
        results.push_back({"plain click clearing it", millis([&] {
                               PointerInput input = at({2, 2});
                               input.leftClicked = true;
                               plainClick(scene, input);
                           }),
                           FRAME_GOAL_MS});

        HeadlessGui gui;
        guiActions(gui, results);
    }

    // Includes NewFrame and Render, so the time covers Dear ImGui's own work as well as the
    // panel's. Each call is one complete frame; a NewFrame without its Render would upset the next
    // one.
    template <typename Draw> double guiFrame(HeadlessGui& gui, Draw&& draw) {
        return millis([&] {
            gui.beginFrame();
            draw();
            gui.endFrame();
        });
    }

    void guiActions(HeadlessGui& gui, std::vector<Result>& results) {
        const UnitTree& tree = organisation->tree;
        // Search: a text every name begins a word with, typed at once, then frames until the scan ends.
        search.open = true;
        // Writes straight into the input field's buffer, so no key events are needed.
        std::strcpy(search.nameText, "Unit");
        double slowest = 0.0;
        int frames = 0;
        // Drawing the window is what advances the scan, so at least one frame is drawn before
        // asking whether it has finished. The frame limit ends the loop even if the scan never
        // does.
        do {
            slowest = std::max(slowest, guiFrame(gui, [&] { DrawSearchWindow(search, tree); }));
            ++frames;
        } while (!search.scan.finished(search.unitNames) && frames < 100000);
        // One more frame after the scan has ended, so that drawing the complete list is covered
        // too.
        slowest = std::max(slowest, guiFrame(gui, [&] { DrawSearchWindow(search, tree); }));
        std::printf("  (the suggestions took %d frames for %zu matches)\n", frames,
                    search.scan.matches.size());
        results.push_back({"search suggestions, slowest frame", slowest, FRAME_GOAL_MS});
        search.open = false;

        // Filter: every unit with more than 0 staff, then frames with the Results open.
        filter.open = true;
        std::strcpy(filter.valueText, "0");
        // This untimed frame creates the window. Without it FindWindowByName below would return
        // null and the Results would not be opened.
        guiFrame(gui, [&] { DrawFilterWindow(filter, selection, tree); });
        results.push_back({"filter run and repaint", millis([&] {
                               PanelRequests requests;
                               // Called directly in place of a button press, outside any frame, so
                               // the time holds the filtering and repainting but no drawing.
                               runFilter(filter, selection, tree, requests);
                               applyRepaints(requests);
                           }),
                           FRAME_GOAL_MS});
        std::printf("  (the filter matched %zu units)\n", selection.count());
        if (ImGuiWindow* window = ImGui::FindWindowByName("Filter")) {
            // Dear ImGui keeps the open state of a header in its window's storage under the
            // header's ID; 1 means open. This replaces a click on it.
            window->StateStorage.SetInt(window->GetID("Results"), 1);
        }
        double filterFrame = 0.0;
        for (int frame = 0; frame < 3; ++frame) {
            filterFrame =
                std::max(filterFrame,
                         guiFrame(gui, [&] { applyRepaints(DrawFilterWindow(filter, selection, tree)); }));
        }
        results.push_back({"filter window with Results open", filterFrame, FRAME_GOAL_MS});
        filter.open = false;

        // The table: "Details" rebuilds its rows, later frames only draw.
        multiUnit.open = true;
        // Together with the open flag this takes the place of pressing the button. It is set once,
        // so the rebuilding falls into the first frame and is kept apart from the later ones.
        multiUnit.refreshPending = true;
        results.push_back({"table opened by Details",
                           guiFrame(gui, [&] { DrawMultiUnitWindow(multiUnit, selection); }), FRAME_GOAL_MS});
        double tableFrame = 0.0;
        for (int frame = 0; frame < 3; ++frame) {
            tableFrame =
                std::max(tableFrame, guiFrame(gui, [&] { DrawMultiUnitWindow(multiUnit, selection); }));
        }
        results.push_back({"table, later frames", tableFrame, FRAME_GOAL_MS});
        multiUnit.open = false;
        // Starts fresh and is kept for the three frames, so the slowest one includes filling it
        // for the first time.
        SummaryFeed feed;
        double summaryFrame = 0.0;
        for (int frame = 0; frame < 3; ++frame) {
            summaryFrame = std::max(
                summaryFrame, guiFrame(gui, [&] { DrawSummaryWindow(feed, selection, multiUnit, 1080.0f); }));
        }
        results.push_back({"summary window", summaryFrame, FRAME_GOAL_MS});

        // The selection is the filter's result at this point, so the report depends on the filter
        // having run before.
        if (selection.count() >= static_cast<size_t>(REPORT_PAGES)) {
            report(results);
        }
    }

    void report(std::vector<Result>& results) {
        // Takes the first 10,000 selected units, so the report has the same length at 100,000
        // units as at 10,000 and the times can be compared.
        Selection pages;
        for (size_t i = 0; i < static_cast<size_t>(REPORT_PAGES); ++i) {
            pages.append(selection.units[i]);
        }
        const std::optional<ReportFiles> files = benchReportFiles();
        // The other results are kept; only the report lines are missing then.
        if (!files) {
            return;
        }
        ReportResult written;
        // The viewer never writes a report in one frame: this is what the frames below share out.
        results.push_back({"report of 10,000 pages in one go",
                           millis([&] { written = exportReport(pages, *files); }), 0.0});
        std::printf("  (%s)\n", reportStatusText(written).c_str());

        // As the frame loop writes it: pages within a budget per frame, then the save in a frame of its own,
        // and the release of the document in the frame after the save, which used up its own.
        ReportExport stepped(pages, *files);
        std::vector<double> frameTimes;
        bool finished = false;
        while (!finished) {
            frameTimes.push_back(millis([&] {
                // The deadline is worked out anew at the start of each frame. A page that has been
                // started may run past it, which is why the measured frame is compared with the
                // larger frame goal.
                finished = stepped.writeUntil(std::chrono::steady_clock::now() + REPORT_FRAME_BUDGET);
            }));
        }
        const auto frames = static_cast<int>(frameTimes.size());
        const double releaseFrame = frameTimes.back();
        // The last call is the release and the one before it the save; the rest wrote pages. With
        // 12 frames, indexes 0 to 9 are pages, 10 is the save and 11 the release.
        const double saveFrame = frames >= 2 ? frameTimes[frames - 2] : 0.0;
        const double slowestPages =
            frames > 2 ? *std::max_element(frameTimes.begin(), frameTimes.end() - 2) : 0.0;
        results.push_back({"report of 10,000 pages, slowest frame of pages", slowestPages, FRAME_GOAL_MS});
        results.push_back({"report of 10,000 pages, frame of the save", saveFrame, FRAME_GOAL_MS});
        results.push_back({"report of 10,000 pages, frame of the release", releaseFrame, FRAME_GOAL_MS});
        std::printf("  (%d frames; %s)\n", frames, reportStatusText(stepped.result()).c_str());
        std::filesystem::remove_all(files->report.parent_path());
    }

    int units;
    std::filesystem::path folder;
    std::unique_ptr<Organisation> organisation;
    // Null until start-up has created it, which the destructor checks. The scene manager belongs
    // to the device and is not dropped separately.
    IrrlichtDevice* device = nullptr;
    scene::ISceneManager* smgr = nullptr;
    ColourTextures textures;
    CameraRig rig;
    OrbitCamera orbit;
    // Keeps the screen index between hovers, which is what makes the later ones cheaper than the
    // first.
    PointerState pointer;
    // Holds pointers to units of the organisation. It passes from the mouse actions through the
    // filter to the table, the summary and the report.
    Selection selection;
    SearchPanel search;
    FilterPanel filter;
    MultiUnitPanel multiUnit;
};

} // namespace

int main(int argc, char** argv) {
    keepFreedMemoryForReuse();
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        sizes.push_back(std::atoi(argv[i]));
    }
    if (sizes.empty()) {
        sizes = {1000, 10000, 100000};
    }
    bool met = true;
    for (const int units : sizes) {
        std::printf("%d units\n", units);
        std::vector<Result> results;
        // Each size gets a bench of its own, destroyed at the end of the pass, so no scene or
        // selection carries over to the next size.
        ScaleBench bench(units);
        if (!bench.run(results)) {
            return EXIT_FAILURE;
        }
        for (const Result& result : results) {
            // Sizes below 10,000 are never late: a frame of 120 ms against a goal of 100 ms is
            // just printed at 1000 units but fails the run at 10,000.
            const bool late = result.goal > 0.0 && result.ms > result.goal && units >= 10000;
            // Once false it stays false, so one late step at any size decides the exit code while
            // the remaining sizes are still measured.
            met = met && !late;
            std::printf("  %-36s %10.1f ms%s\n", result.what, result.ms, late ? "  over the goal" : "");
        }
    }
    return met ? EXIT_SUCCESS : EXIT_FAILURE;
}
