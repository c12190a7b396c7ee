/*
 * Gives the global basic_model its one definition; a second elsewhere would break linking.
 */
#include "files/model_source.h"

BasicModel basic_model;
