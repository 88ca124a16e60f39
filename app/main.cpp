#include "app/startup/startup.h"

int main(int argc, char** argv) {
    return tessivo::runApplication(argc, argv);
}
