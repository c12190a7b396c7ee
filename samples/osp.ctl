# Controller definition: OSP-dialect vertical machining centre, for
# osp_sample.nc (milvex -X6 -C osp.ctl osp_sample.nc).
# G15 H n selects work coordinate system n, G56 H n the tool length offset,
# CALL O n / RTS call and end a sub-program.
NAME(MAX20) = OSP 3-AXIS MC
NAME COLOR = 255,255,255, 0,96,0
PRODUCT = OSP
UNIT = 1/1000
UNIT(SCALE) = 1/1000
UNIT(DEG) = 1/1000
DECIMAL POINT = YES
INITIAL PLANE = XY
RETURN LEVEL = INITIAL
CHECK F0 = YES
R-TOLERANCE = 0.01
CHECK REVERSE ARC = YES
FEEDRATE = DIRECT
TOOL OFFSET MEMORY = C
# Sub-programs (O numbers) are read from the program text in memory.
RUN TYPE = MEMORY
OPTIONAL BLOCK SKIP = 1
STOP CHARACTER = M00, M01
STOP OPTION = NONE
CYCLE(D) = 1.0
G73 CLEARANCE = 1.0
G83 CLEARANCE = 1.0
EOR = %
# Tool lengths come from the tool table: the H offsets are 0.
MEMORY H02= 0.000000,0.000000
MEMORY H04= 0.000000,0.000000
MEMORY H10= 0.000000,0.000000
# Work coordinate system 1 (G15 H1): the program zero at the machine zero.
MEMORY WK1= (0.000000,0.000000,0.000000)
MEMORY REF-PT1= (0.000000,0.000000,200.000000)
