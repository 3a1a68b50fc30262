#pragma once
// Generated pictures for the demo data: a plate with a few colourful
// toppings on a warm background, the same picture for the same name.
#include <string>

#include "db/pg.hpp"

namespace kg {

std::string makeDemoPng(const std::string& name, int width, int height);
// Stores a generated PNG for every object that has a row but no bytes.
void storeDemoImages(pg::Connection& conn);

}  // namespace kg
