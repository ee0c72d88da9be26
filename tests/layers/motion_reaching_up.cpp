// A motion file gone wrong on purpose: it takes a name of the render layer and one of the app
// layer, declared here by hand so that no include shows it. Only the link can catch it.
extern float SpinAngles[3];        // render/scene.cpp
extern unsigned char WindowActive; // app/window_proc.cpp

float MotionReachingUp()
{
    return WindowActive ? SpinAngles[0] : 0.0f;
}
