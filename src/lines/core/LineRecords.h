#pragma once
// Plain records in which the line detectors hand side-line candidates to
// card finding and document crop. Copied by value, kept in vectors; every
// field is fixed width so the layouts are the same on every target.
#include <stdint.h>

#include "util/Types.h"

// One line segment. Producers set the fields their operation names and
// leave the others 0.
struct LIINE_INFO {
    int32_t x1;
    int32_t y1;
    int32_t x2;
    int32_t y2;
    // Whole degrees 0..359, from the first to the second end point,
    // anticlockwise on the screen (y grows downward): 0 right, 90 up.
    int32_t angle;
    int32_t length;
    int32_t score;        // ranking among candidates, larger is better
    int32_t deviation;    // degrees off the axis of the side it stands for
    int32_t orientation;  // 1 horizontal, 2 vertical
};

// Line of the Edge Drawing detector (same angle convention).
struct LINE_INFO {
    int32_t x1;
    int32_t y1;
    int32_t x2;
    int32_t y2;
    int32_t angle;
};

struct PARALLEL_2LINES {
    LIINE_INFO line1;
    LIINE_INFO line2;
    int32_t score;
};

// Four corners (card finding: top-left, top-right, bottom-left,
// bottom-right) and a flag whose low byte chooses the corner order of the
// perspective warp.
struct FOUR_POINTS {
    tagPOINT points[4];
    int32_t flag;
};

// A candidate card quadrilateral.
struct FOUR_LIINES {
    LIINE_INFO lines[4];    // card finding: left, right, top, bottom
    tagRECT bounds;         // bounding rectangle of the corners
    float ratioDeviation;   // |expected - measured side proportion|
    int32_t lengthSum;      // sum of the four line lengths
    int32_t offsetSum;      // sum of two absolute coordinate differences
    float score;            // lists are sorted by descending score
    uint8_t valid;          // result of the owner's candidate check
    int32_t perimeter;      // sum of the four corner-to-corner sides
    FOUR_POINTS corners;
    int32_t overshoot;      // largest corner overshoot past its two lines
    int32_t insidePercent;  // share of reference points inside, percent
};

// Search result of one side of the business-card region; -1 for none.
struct SIDE_INFO {
    int32_t outer;   // line lying outside every perpendicular line
    int32_t first;   // perpendicular line at the first end of best
    int32_t second;  // ... at its second end
    int32_t best;    // best line with at least one end matched
    int32_t both;    // best line with both ends matched
};
