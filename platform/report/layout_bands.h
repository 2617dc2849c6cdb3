// The printed sections of a run, each laid out as a band of placed items,
// in print order.
#pragma once

#include "platform/report/layout_run.h"

#include <map>
#include <unordered_map>

namespace report::layout {

// One printed section: its items relative to its top and its height.
struct Band {
    int areaKind = 0;
    int row = -1;
    int begin = 0, end = 0;
    bool newPageBefore = false;
    bool keepTogether = true;
    int height = 0;
    std::vector<PlacedItem> items;
    // The first band of a group header: the band after the group's footer,
    // the header's bands as printed again on a continuation page (-1: not
    // repeated) and whether the group numbers its own pages.
    int groupEnd = -1;
    int repeatId = -1;
    bool resetPages = false;
};

class Builder {
public:
    explicit Builder(Run& run) : run_(run) {}

    // The header bands of the groups that repeat, by Band::repeatId.
    std::vector<std::vector<Band>> repeats;

    // The band of one section for a row and its group range; `repeat` lays a
    // group header out as printed again on a continuation page.
    Band band(const Section& sec, int areaKind, int row, int begin, int end, bool repeat = false);

    // Every band of the report in print order (page header and footer apart).
    void bands(std::vector<Band>& out, bool forSubreport);

private:
    struct SubreportCache {
        std::unique_ptr<Run> run;
        QHash<QString, std::vector<int>> byLink; // link key -> positions in order
    };
    // What a field object prints, worked out once a run rather than at
    // every row: the name of a special field, else its parsed formula.
    struct FieldOf {
        QString special;
        NodePtr node;
    };

    std::vector<Band> repeatedHeader(int areaIndex, int row, int begin, int end);
    int subreport(const ReportObject& o, int row, int x, int y, std::vector<PlacedItem>& items);
    const FieldOf& fieldOf(const ReportObject& o);

    Run& run_;
    std::map<Report*, SubreportCache> subs_;
    std::unordered_map<const ReportObject*, FieldOf> fields_;
};

} // namespace report::layout
