// Varnok with Irrlicht's own 50-segment sphere node for every unit: the look the adaptive spheres are
// compared against.

#include "app/Application.h"

int main() {
    Application application(ApplicationOptions{SphereDetail::Full});
    return application.run();
}
