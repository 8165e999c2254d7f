#pragma once

class SaverEngine;

// The settings stored for the current user, loaded into an engine (a first
// run stores the primary screen's defaults first), and saved from one.
void load_saved_settings(SaverEngine& engine);
void save_saved_settings(SaverEngine& engine);
