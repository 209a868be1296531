// The two operations that tie the scene table (scene_table_data.h) to the main window's stage: building
// every scene once, and choosing the scene for a city's weather. The main window calls both; they take the
// stage (any CSceneSet) and the weather data store it owns. User-interface thread.
#pragma once

class CSceneSet;
class CWeatherDataStore;

/// Creates every scene of the table with its stay range and frames (a cut-out drawn whole has width and
/// height -1; frame 0 of a full picture 186 x 280; sound 306 on the first frame of scenes 26 and 31) and
/// makes scene 35 (no weather) current at frame 0.
void BuildScenes(CSceneSet& scenes);

/// Selects, at frame 0, the start scene of the weather type (artID) of city `cityId` (-1: the default city,
/// CStaedteWetterDlg/DefaultCity) in `store`: scene 35 when the city is not in the store or its type is
/// unlisted. Returns the scene selected. The caller then asks for a repaint (the render step draws frame
/// 0, which covers the picture area); the scene timer is left running as it is.
int ShowWeatherScene(CSceneSet& scenes, const CWeatherDataStore& store, int cityId);
