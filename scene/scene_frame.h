// One frame of a scene: which picture is drawn where and how much of it, how long it stays, the window
// outline that goes with it and its sound. Plain data owned by its CScene; user-interface thread
// (DisplayTime draws from the process's random generator).
#pragma once

class CSceneFrame {
public:
    int pictureId = 0;    // picture resource (a JPEG)
    int regionId = 0;     // region resource: the window's outline while this frame is shown
    int displayTime = 0;  // milliseconds; -n: a random 50 + (random mod n), drawn anew at every ask
    int soundId = 0;      // WAVE resource played whenever the frame is drawn; 0 = silent
    int x = 0, y = 0;     // where the picture's top-left corner goes in the window
    int width = 0;        // size of the part drawn from the picture's top-left corner; -1 in either
    int height = 0;       // means the whole picture

    /// Milliseconds the frame stays: displayTime when it is 0 or more, else 50 + (random mod -displayTime).
    int DisplayTime() const;
};
