// Scene cost for 20,000 partials x 50 breakpoints (a million contour segments): the builder alone, building
// with batched submission, and building with one begin/end pair per segment; ratios against a memory copy of
// the bytes of separately written segment ends, measured in the same run. Needs an X display: uses DISPLAY or starts its own Xvfb.
#include <GL/freeglut.h>
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/settings.h"
#include "core/table.h"
#include "view/gl_draw.h"
#include "view/scene.h"
#include "view/view_state.h"
#include "view/window.h"

// Fills the global partial table with generated data, opens a GLUT window and draws one frame
// through each of the two submission paths to compare their pixels before any timing starts. The
// benchmarks then share that table, the camera and one draw list, and they rely on the GL state
// that open_window leaves current. main keeps the order the steps need: display, table, window,
// pixel check, benchmarks, GLUT exit, and last the X server if one was started here. The exit
// status reports the pixel check, not the timings.
extern char** environ;

namespace {

constexpr int kPartials = 20000;
constexpr int kPoints = 50;

DrawList scene;

// The fixed seed repeats the same table on each run, which keeps timings comparable. The derived
// arrays and ranges are computed last because they depend on the breakpoints and counts filled in
// by the loop.
void make_table() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> freq(50, 10000), amp(-90, -10), wobble(-0.01f, 0.01f);
    parray.assign(kPartials, {});
    npoints.assign(kPartials + kSpareEntries, 0);
    partials = kPartials;
    for (int i = 0; i < kPartials; ++i) {
        // Start times repeat every 200 partials: partial 0 starts at 0, partial 199 at 9.95,
        // partial 200 at 0 again. With 49 steps of 0.01 after the start, the last breakpoint lies
        // near 10.44.
        float f = freq(rng), t0 = static_cast<float>(i % 200) * 0.05f;
        auto& p = parray[i];
        p.resize(kPoints);
        // Wobble keeps each frequency within 1 % of the partial's own, so f = 1000 gives 990 to
        // 1010. Braces evaluate left to right, which fixes the order of the two random draws.
        for (int j = 0; j < kPoints; ++j) p[j] = Breakpoint{t0 + j * 0.01f, f * (1 + wobble(rng)), amp(rng), 0, 0, 0};
        npoints[i] = kPoints;
    }
    allocate_side_arrays();
    compute_amp_range();
    recompute_times();
    recompute_all_pitch();
    refresh_logfreq();
}

// The drawing the batched layer replaces: one begin/end pair per segment and per point.
void draw_list_immediate(const DrawList& list) {
    for (const DrawRun& run : list.runs) {
        // Vertices are looked up through vertex_of with an index relative to the run, so this path
        // draws the same vertices whatever way the list stores them.
        auto at = [&](int i) -> const DrawVertex& { return list.vertex_of(run, i); };
        auto put = [](const DrawVertex& p) {
            // The colour has to come first, because glVertex takes whatever colour is current at
            // that moment.
            glColor4f(p.r, p.g, p.b, p.a);
            glVertex3f(p.x, p.y, p.z);
        };
        switch (run.prim) {
            case Prim::lines:
                // Vertices are taken in pairs, and an odd one at the end is dropped as GL_LINES
                // itself would do: a count of 5 draws 0-1 and 2-3.
                for (int i = 0; i + 1 < run.count; i += 2) {
                    glBegin(GL_LINES);
                    put(at(i));
                    put(at(i + 1));
                    glEnd();
                }
                break;
            case Prim::points:
                // Set outside the begin/end pairs, since GL rejects a point size change between
                // them.
                glPointSize(run.size);
                for (int i = 0; i < run.count; ++i) {
                    glBegin(GL_POINTS);
                    put(at(i));
                    glEnd();
                }
                break;
            case Prim::text:
                // For text runs, first and count index the labels, not the vertices.
                for (int i = run.first; i < run.first + run.count; ++i) {
                    const DrawLabel& l = list.labels[static_cast<std::size_t>(i)];
                    // glRasterPos latches the current colour for the glyphs that follow; set after
                    // it, this colour would only reach the next label.
                    glColor3f(l.r, l.g, l.b);
                    glRasterPos3f(l.x, l.y, l.z);
                    for (unsigned char c : l.text) glutBitmapCharacter(GLUT_BITMAP_HELVETICA_10, c);
                }
                break;
            default: {
                GLenum mode = run.prim == Prim::line_loop ? GL_LINE_LOOP
                              : run.prim == Prim::triangles ? GL_TRIANGLES
                              : run.prim == Prim::quads     ? GL_QUADS
                                                            : GL_POLYGON;
                // Filled shapes switch the polygon mode and then put back GL_LINE, not a saved
                // value, so line mode is the resting state between runs. A line loop is not a
                // polygon and needs no switch.
                bool fill = run.prim != Prim::line_loop;
                if (fill) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
                if (run.smooth) glEnable(GL_POLYGON_SMOOTH);
                // One pair encloses the whole run here, because a loop or polygon is a single
                // shape and splitting its vertices would change it.
                glBegin(mode);
                for (int i = 0; i < run.count; ++i) put(at(i));
                glEnd();
                if (run.smooth) glDisable(GL_POLYGON_SMOOTH);
                if (fill) glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
            }
        }
    }
}

// Stays 0 when DISPLAY was already set; main stops a server only when this is positive.
pid_t xvfb_pid = 0;

// Uses DISPLAY when set; otherwise starts a private Xvfb and points DISPLAY at it.
void ensure_display() {
    if (std::getenv("DISPLAY")) return;
    for (int n = 150; n < 250; ++n) {
        std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        struct stat st;
        // An existing lock file marks the display number as taken: with /tmp/.X150-lock present,
        // 151 is tried next.
        if (stat(lock.c_str(), &st) == 0) continue;
        std::string disp = ":" + std::to_string(n);
        const char* argv[] = {"Xvfb", disp.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", nullptr};
        // A failed spawn ends the search, as another display number would not make the program
        // startable; control then reaches the error exit below.
        if (posix_spawnp(&xvfb_pid, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) break;
        std::string sock = "/tmp/.X11-unix/X" + std::to_string(n);
        // The spawn returns before the server accepts connections, so this polls for its socket,
        // at most 100 times 50 ms, or about 5 seconds.
        for (int i = 0; i < 100 && stat(sock.c_str(), &st) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Has to happen before glutInit, which reads DISPLAY to connect.
        setenv("DISPLAY", disp.c_str(), 1);
        return;
    }
    std::fprintf(stderr, "bench_scene: no X display and no Xvfb\n");
    std::exit(1);
}

void open_window() {
    int argc = 1;
    char name[] = "bench_scene";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(thewidth, theheight);
    glutCreateWindow("bench_scene");
    gCamera.width = thewidth;
    gCamera.height = theheight;
    initialize();
    glutDisplayFunc(maindisplay);
    // Unlike glutMainLoop, each call handles pending events and returns, so the window can be
    // mapped and get its first callbacks before measuring.
    for (int i = 0; i < 10; ++i) glutMainLoopEvent();
    maindisplay();  // leaves the frame's projection and model-view in place
}

std::vector<unsigned char> read_back() {
    std::vector<unsigned char> px(static_cast<std::size_t>(thewidth) * theheight * 3);
    // render_once does not swap buffers, so the frame just drawn is still in the back buffer.
    glReadBuffer(GL_BACK);
    // The default alignment of 4 pads rows: a width of 1023 needs 3069 bytes a row but would be
    // written as 3072, past the end of this tightly sized vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, thewidth, theheight, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    return px;
}

// Clears and rebuilds from the same table and camera on each call, so two results can differ only
// through the draw function passed in.
template <typename Draw>
std::vector<unsigned char> render_once(Draw draw) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    build_scene(scene, tuplet, gCamera);
    draw(scene);
    glFinish();
    return read_back();
}

void BM_Baseline_CopyVertexBytes(benchmark::State& state) {
    build_scene(scene, tuplet, gCamera);
    // As many bytes as the contours' vertices would take with both ends of every segment written out.
    std::size_t bytes = 0;
    // The size is assigned, not summed, so this relies on one contour run. Its count is in segment
    // ends: 4 ends of 28 bytes give 112 bytes.
    for (const DrawRun& r : scene.runs)
        if (r.item == Item::contours) bytes = static_cast<std::size_t>(r.count) * sizeof(DrawVertex);
    // Initialising both buffers touches their memory before timing, so first-use page faults stay
    // out of the loop.
    std::vector<unsigned char> from(bytes, 1), copy(bytes);
    for (auto _ : state) {
        std::memcpy(copy.data(), from.data(), bytes);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}

void BM_A_BuildScene(benchmark::State& state) {
    for (auto _ : state) {
        build_scene(scene, tuplet, gCamera);
        benchmark::DoNotOptimize(scene.verts.data());
    }
    // The run counts two ends per segment, hence the halving: 1000 ends are 500 segments.
    for (const DrawRun& r : scene.runs)
        if (r.item == Item::contours) state.counters["segments"] = r.count / 2;
}

void BM_B_BuildAndDrawBatched(benchmark::State& state) {
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        build_scene(scene, tuplet, gCamera);
        draw_list(scene);
        // Waits until GL has completed the frame; otherwise queued work would spill into later
        // iterations or past the end of the timing.
        glFinish();
    }
}

void BM_C_BuildAndDrawBeginEnd(benchmark::State& state) {
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        build_scene(scene, tuplet, gCamera);
        draw_list_immediate(scene);
        glFinish();
    }
}

// The same two submissions with rasterisation switched off: what is left is the CPU side of handing a million
// segments to GL, the part a user's GPU does not take over.
void BM_B_SubmitBatchedNoRaster(benchmark::State& state) {
    // Primitives are dropped before rasterisation and glClear is ignored too, so the loop has no
    // clear.
    glEnable(GL_RASTERIZER_DISCARD);
    for (auto _ : state) {
        build_scene(scene, tuplet, gCamera);
        draw_list(scene);
        glFinish();
    }
    // GL state outlives the benchmark; left enabled, it would keep BM_D_FullFrame from drawing.
    glDisable(GL_RASTERIZER_DISCARD);
}

void BM_C_SubmitBeginEndNoRaster(benchmark::State& state) {
    glEnable(GL_RASTERIZER_DISCARD);
    for (auto _ : state) {
        build_scene(scene, tuplet, gCamera);
        draw_list_immediate(scene);
        glFinish();
    }
    glDisable(GL_RASTERIZER_DISCARD);
}

// Times the display callback itself, so whatever it does besides building and submitting the scene
// is included.
void BM_D_FullFrame(benchmark::State& state) {
    for (auto _ : state) {
        maindisplay();
        glFinish();
    }
}

BENCHMARK(BM_Baseline_CopyVertexBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_A_BuildScene)->Unit(benchmark::kMillisecond);
// Wall time is used because GL may work on other threads or the GPU, which this thread's CPU time
// does not show.
BENCHMARK(BM_B_BuildAndDrawBatched)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_C_BuildAndDrawBeginEnd)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_B_SubmitBatchedNoRaster)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_C_SubmitBeginEndNoRaster)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_D_FullFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Prints the usual table, then each result as a ratio to the baseline and (c) against (b).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) {
            // Times are per iteration in the benchmark's unit; all are registered in milliseconds,
            // so they divide directly. A repeated name keeps its last run.
            wall_[r.benchmark_name()] = r.GetAdjustedRealTime();
            cpu_[r.benchmark_name()] = r.GetAdjustedCPUTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        // Matches by prefix because the library appends suffixes such as /real_time to names. A
        // result of 0 means the benchmark did not run, for instance when filtered out.
        auto find = [](const std::map<std::string, double>& m, const std::string& prefix) {
            for (const auto& [k, v] : m)
                if (k.rfind(prefix, 0) == 0) return v;
            return 0.0;
        };
        // The baseline's CPU time divides both columns: with a base of 10 ms, 30 ms of CPU and 40
        // ms of wall time print as 3.00 and 4.00. Without a baseline no ratios are printed.
        double base = find(cpu_, "BM_Baseline");
        if (base <= 0) return;
        std::printf("\nratios (CPU time of the drawing thread / wall time), baseline = memcpy of 2 x 28 bytes per segment:\n");
        for (const char* name : {"BM_A_BuildScene", "BM_B_BuildAndDrawBatched", "BM_C_BuildAndDrawBeginEnd",
                                 "BM_B_SubmitBatchedNoRaster", "BM_C_SubmitBeginEndNoRaster", "BM_D_FullFrame"})
            if (find(cpu_, name) > 0)
                std::printf("  %-30s cpu %7.2f x baseline   wall %7.2f x baseline\n", name, find(cpu_, name) / base,
                            find(wall_, name) / base);
        // Divides c by b, so 60 ms against 20 ms prints 3.00; the line is left out when either
        // benchmark is absent.
        auto versus = [&](const char* label, const char* b, const char* c) {
            double b_cpu = find(cpu_, b), c_cpu = find(cpu_, c), b_wall = find(wall_, b), c_wall = find(wall_, c);
            if (b_cpu > 0 && b_wall > 0 && c_cpu > 0)
                std::printf("  begin/end per segment vs batched%s: cpu %.2f x, wall %.2f x\n", label, c_cpu / b_cpu,
                            c_wall / b_wall);
        };
        versus("", "BM_B_BuildAndDrawBatched", "BM_C_BuildAndDrawBeginEnd");
        versus(" (no rasterisation)", "BM_B_SubmitBatchedNoRaster", "BM_C_SubmitBeginEndNoRaster");
    }

private:
    std::map<std::string, double> wall_, cpu_;
};

}  // namespace

int main(int argc, char** argv) {
    ensure_display();
    make_table();
    open_window();
    // Both frames are drawn before the benchmarks run, so the comparison is made whatever filter
    // the command line gives.
    auto batched = render_once(draw_list);
    auto immediate = render_once(draw_list_immediate);
    std::printf("batched and begin/end frames are %s\n",
                batched == immediate ? "pixel-identical" : "DIFFERENT (the batched drawing changed the picture)");
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    glutExit();  // close the display connection before its server goes
    if (xvfb_pid > 0) {
        kill(xvfb_pid, SIGTERM);
        // Reaps the child, so the server has really ended before this process returns.
        waitpid(xvfb_pid, nullptr, 0);
    }
    return batched == immediate ? 0 : 1;
}
