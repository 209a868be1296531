#include "scene/scene_table.h"

#include "scene/scene_set.h"
#include "scene/scene_table_data.h"
#include "settings/settings_catalogue.h"
#include "weather/weather_data_store.h"

void BuildScenes(CSceneSet& scenes) {
    for (const scene_table::SceneSpec& entry : scene_table::kScenes) {
        CScene& scene = scenes.AddScene(entry.id);
        if (entry.stayMin != -1 && entry.stayMax != -1) scene.SetStayRange(entry.stayMin, entry.stayMax);
        for (const scene_table::FrameSpec& frame : entry.frames) {
            scene.AddFrame(frame.picture, entry.region, frame.displayTime, frame.x, frame.y, frame.width,
                           frame.height, frame.sound);
        }
    }
    // Runs after the loop, because scene 35 must exist before it can be made current.
    scenes.SelectScene(scene_table::kNoWeatherScene);
}

int ShowWeatherScene(CSceneSet& scenes, const CWeatherDataStore& store, int cityId) {
    if (cityId == -1) cityId = settings::ReadInt(settings::kDefaultCity);
    const int index = store.FindLocationId(cityId);
    // A city that is not found gives type -1, which StartSceneOf maps to scene 35.
    const int weatherType = index >= 0 ? store.GetWeatherTypeId(index) : -1;
    const int scene = scene_table::StartSceneOf(weatherType);
    scenes.SelectScene(scene);
    return scene;
}
