// This part: how a pane's glass looks, its face and its side.

// The side face of pane p where only its back outline covers the pixel, premultiplied;
// `line` is a pixel in the pane's own units.
vec4 sideFace( Piece p, float insideB, vec2 tdir, float line )
{
	float sideT = clamp( insideB / max( length( tdir ) * 0.5, 1e-4 ), 0.0, 1.0 );
	vec3 side = mix( vec3( 0.05, 0.28, 0.24 ), vec3( 0.45, 0.85, 0.75 ), sideT ) * ( 1.0 - p.z * 0.25 );
	float hlB = 1.0 - smoothstep( 0.0, 2.0 * line, insideB );
	side += vec3( 0.8, 1.0, 0.95 ) * hlB * 0.7 * Glass;
	float sideA = ( 0.75 + 0.2 * hlB ) * p.alpha;
	return vec4( clamp( side, 0.0, 1.0 ) * sideA, sideA );
}

// The frost's sample offsets, the same for every pane at a pixel (set by setFrost).
vec2 frostJitter[5];

// The frost's offsets at the pixel whose corner in the framebuffer is `pixel`.
void setFrost( vec2 pixel )
{
#ifndef PANE_NO_FROST
	for( int k = 0; k < 5; k++ )
		frostJitter[k] = ( hash22( pixel * 0.37 + float( k + 1 ) * 3.1 ) - 0.5 ) * Frost * 0.035;
#endif
}

// Pane p's glass at its local point l (ln across the pane, `inside` > 0 deep into its
// outline), premultiplied; fl and fore are its flip's cosine and the facing share of it.
vec4 paneGlass( Piece p, int mode, vec2 l, vec2 ln, float inside, float fl, float fore, float line )
{
	float edgeW = 3.0 * line;
	float rim = mode == 1 ? 0.0 : 1.0 - smoothstep( 0.0, edgeW, inside );

	// What the pane shows: its own piece of the picture, or in mode 0 ("Whole Source")
	// the whole picture, mirrored where the back faces the viewer.
	vec2 suv;
	if( Content > 0.5 || mode != 0 ) suv = toUV( p.home + l );
	else suv = clamp( ln + 0.5, 0.0, 1.0 );
	if( mode == 0 && fl < 0.0 ) suv.x = 1.0 - suv.x;

	// Frosted glass: a small jittered blur, softened, lifted and cooled. srcPM keeps every
	// sample inside the picture.
	vec4 c4 = srcPM( suv );
#ifndef PANE_NO_FROST
	for( int k = 0; k < 5; k++ )
		c4 += srcPM( suv + frostJitter[k] );
	c4 /= 6.0;
#endif
	vec3 col = c4.a > 1e-3 ? c4.rgb / c4.a : vec3( 0.0 );
#ifndef PANE_NO_FROST
	col = mix( col, col * 0.85 + vec3( 0.1, 0.13, 0.13 ), Frost * 0.6 );
#endif

	// Glass body: green-teal tint, darker back, more reflection towards edge-on.
	float fres = ( 1.0 - fore ) * ( 1.0 - fore );
	vec3 tintC = vec3( 0.55, 0.85, 0.82 );
	col = mix( col, col * tintC + tintC * 0.08, Tint );
	if( fl < 0.0 ) col *= 0.7;

	// Specular streak across the pane and the glint of rim, streak and reflection.
	float u = ( ln.x + ln.y * 0.6 - p.glint * 0.5 ) * 7.0;
	float streak = exp( -u * u );
	vec3 glint = vec3( 0.75, 1.0, 0.95 ) * ( rim * 1.2 + streak * 0.35 + fres * 0.6 ) * Glass;

	// Thick-glass band along the edge, with a bright line on its inner side.
	float band = 0.0, innerLine = 0.0;
	if( mode != 1 )
	{
		band = 1.0 - smoothstep( 0.0, Thickness * 0.07 + 1e-4, inside );
		float w = ( inside - Thickness * 0.07 ) / ( 1.5 * line );
		innerLine = exp( -w * w );
	}
	col = mix( col, col * vec3( 0.35, 0.62, 0.56 ) + vec3( 0.04, 0.16, 0.14 ), band * 0.85 );

	// Panes higher in the stack (larger z) are dimmer and more transparent.
	float depth = 1.0 - p.z * 0.25;
	float al = clamp( max( max( c4.a * ( 1.0 - fres * 0.5 ), band * 0.8 ),
	                       ( rim * 0.9 + streak * 0.25 + 0.12 ) * Glass ), 0.0, 1.0 ) * p.alpha * depth;
	vec3 colour = col * depth + glint + vec3( 0.7, 1.0, 0.92 ) * innerLine * 0.45 * Glass;
	return vec4( clamp( colour, 0.0, 1.0 ) * al, al );
}
