// Selection runs of the table, for the selected exports.
#include "formats/selection_runs.h"

#include "core/table.h"

// Walks each partial's breakpoints once: the inner while takes j past the whole run, so runs come
// out maximal and without overlap.
std::vector<SelectionRun> find_selection_runs() {
    std::vector<SelectionRun> runs;
    for (int i = 0; i < partials; ++i) {
        const auto& pts = parray[i];
        const int n = static_cast<int>(pts.size());
        for (int j = 0; j < n;) {
            if (pts[j].selected != 1) {
                ++j;
                continue;
            }
            int first = j;
            while (j < n && pts[j].selected == 1) ++j;
            int last = j - 1;
            int len = last - first + 1;
            // With three breakpoints, flags 0 1 1 give first 1, last 2 and are kept, while 1 1 0
            // is dropped.
            if (len >= 3) runs.push_back({i, first, i, last});
            else if (len == 2 && last == n - 1) runs.push_back({i, first, 0, last});
        }
    }
    return runs;
}
