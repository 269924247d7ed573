#pragma once
// Pictures of the result charts at the sizes a user gets: the window's default size from the
// settings (600 by 450), 700 pixels across and 1280 by 860, with yes/no charts of few and of
// many results, points at zero and at the newest edge, and a window resized after its drawing.

#include "console/model/DBInterface.h"

namespace harlune::ui {
class TfrmMain;
}

namespace harlune::bench {

class RawClient;
class TPictureFolder;

// The jobs of these pictures, added before the window starts.
void AddChartSizeJobs(model::TDBInterface& db);
// Their results, written with the raw client (the many ones in one statement).
void AddChartSizeResults(RawClient& raw, model::TDBInterface& db);
// Saves chart-size-*.png; the window is back at 1280 by 860 afterwards.
void SaveChartSizePictures(ui::TfrmMain& window, const TPictureFolder& pictures);

}  // namespace harlune::bench
