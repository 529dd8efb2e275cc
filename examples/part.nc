%
(PART-B7: an outline, a round corner and four drilled holes, in millimetres)
G21 G90 G17 G40 G49 G80
(outline)
T3 M6
S12000 M3
G0 X0 Y0 Z5
G1 Z-2 F300
G1 X40 F800
G1 Y30
G1 X0
G1 Y0
G0 Z5
(round corner)
G0 X50 Y0
G1 Z-1 F300
G3 X60 Y10 I0 J10 F600
G0 Z5
(holes)
T8 M6
S6000 M3
G81 X10 Y10 Z-3 R2 F200
X30
Y20
X10
G80
G0 Z10
M5
M30
%
