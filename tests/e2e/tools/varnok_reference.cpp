// Varnok with Irrlicht's own 50-segment sphere node for every unit: the look the adaptive spheres are
// compared against.

#include "app/Application.h"

int main() {
    ApplicationOptions options;
    options.sphereDetail = SphereDetail::Full;
    Application application(options);
    return application.run();
}
