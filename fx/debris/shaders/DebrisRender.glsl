#version 410 core
// The final picture: the effect output with the debris composited in two layers. Pieces
// flying towards the camera (z < -0.05) are drawn in front of the effect, all others
// behind it, where the effect's own alpha hides them. Each piece is shaped, lit,
// blurred and faded by the material's shape and look settings. Drawn on the tiles that
// pieces reach, over the pieces of the tile's sets in ascending order; what does not
// change across a piece comes from the piece table.
uniform sampler2D fxTex;     // effect output, premultiplied
uniform sampler2D atlasTex;  // each piece's picture, 12 x 8 tiles
// The piece table, row after row of 96 pieces.
layout( std140 ) uniform PieceTable
{
	vec4 table[9 * 96];
};
uniform float aspect;
uniform float mAdditive;
// The material's shape is fixed per program: each shape gets its own build, so that a
// pixel runs only its own shape's code.
const int mShape = DEBRIS_SHAPE;

in vec2 uv;
flat in uvec3 pieces;    // the pieces that can reach this tile, one bit each
flat in uvec3 shadows;   // the pieces whose floor shadow can reach this tile
out vec4 fragColor;

const vec2 GRID = vec2( 12.0, 8.0 );
const vec3 KEY = vec3( -0.4472, 0.6202, 0.6202 );  // key light direction
const vec3 VIEW = vec3( 0.0, 0.0, 1.0 );
const int ROW_REACH = 0, ROW_SHADOW = 1, ROW_PLACE = 2, ROW_FRAME = 3, ROW_LOOK = 4,
          ROW_FADE = 5, ROW_SHAPE_A = 6, ROW_SHAPE_B = 7, ROW_BOX = 8;
// Shapes lit by the surrounding effect: all but the drop (lit by its own rules) and
// the glowing ones, at least half glow: the glint, the streak and the cloud (whose only
// material, Gas Fire, glows at mAdditive 0.5).
const bool LIT = mShape != 3 && mShape != 4 && mShape != 5 && mShape != 6;

vec3 unpm( vec4 c, vec3 fallback )
{
	return c.a > 1e-3 ? c.rgb / c.a : fallback;
}

// atan that is defined at the origin.
float satan( float y, float x )
{
	return abs( x ) + abs( y ) < 1e-20 ? 0.0 : atan( y, x );
}

vec4 row( int i, int r )
{
	return table[r * 96 + i];
}

vec4 atlasAt( vec2 tile, vec2 w )
{
	return texture( atlasTex, ( tile + w ) / GRID );
}

// What the pieces have drawn at this pixel so far, premultiplied.
struct Layers
{
	vec4 front;
	vec4 back;
	vec3 glowFront;
	vec3 glowBack;
};

// Per-pixel values that are the same for every piece.
struct Pixel
{
	vec2 P;          // aspect space
	vec3 env;        // light from the surrounding effect
	vec3 floorLight; // the effect's colour on the floor below, for the bounce light
};

// Draws piece i, which reaches the pixel, into its layer.
void addPiece( int i, Pixel px, inout Layers layers )
{
	vec4 place = row( i, ROW_PLACE );
	vec4 fade = row( i, ROW_FADE );
	vec4 look = row( i, ROW_LOOK );
	vec4 frame = row( i, ROW_FRAME );
	vec2 dp = px.P - place.xy;
	float fore = place.z;
	float endB = place.w;
	float ph = fade.g;
	vec2 l = mat2( frame.xy, frame.zw ) * dp;
	vec2 lf = vec2( l.x / fore, l.y );

	// The piece's picture: one atlas sample, where its shape looks.
	vec2 tile = vec2( float( i % 12 ), float( i / 12 ) );
	vec2 lq = dp / fade.b;  // the unrotated square of the digital shape

	float m = 0.0;
	vec4 pc = vec4( 0.0 );
	float emissive = 0.0;
	float thick = 0.0;
	float r = length( lf );
	if( mShape == 0 )
	{
		// Irregular shard.
		float th = satan( lf.y, lf.x );
		float rr = 0.72 + 0.14 * sin( 3.0 * th + ph ) + 0.08 * sin( 5.0 * th + 1.7 * ph );
		m = 1.0 - smoothstep( rr - 0.06, rr, r );
		thick = smoothstep( rr - 0.12 - ( 1.0 - fore ) * 0.25, rr - 0.04, r ) * 0.35;
		pc = atlasAt( tile, clamp( lf * 0.5 + 0.5, 0.02, 0.98 ) );
	}
	else if( mShape == 1 )
	{
		// Polygon of three to five sides whose cut edge catches light.
		vec4 sides = row( i, ROW_SHAPE_A );  // count, cos(pi / count)
		float nn = sides.x;
		float th = satan( lf.y, lf.x ) + ph;
		float rp = sides.y / cos( mod( th, 6.28318 / nn ) - 3.14159 / nn );
		m = 1.0 - smoothstep( 0.82 * rp - 0.03, 0.82 * rp, r );
		thick = smoothstep( 0.82 * rp - 0.1 - ( 1.0 - fore ) * 0.35, 0.82 * rp - 0.02, r );
		pc = atlasAt( tile, clamp( lf * 0.5 + 0.5, 0.02, 0.98 ) );
		pc.rgb += 0.3 * thick * pc.a;
	}
	else if( mShape == 2 )
	{
		// Leaf with a midrib.
		float lw = 0.42 * pow( max( 1.0 - lf.y * lf.y, 0.0 ), 0.7 );
		m = ( 1.0 - smoothstep( lw - 0.05, lw, abs( lf.x ) ) ) * ( abs( lf.y ) <= 1.0 ? 1.0 : 0.0 );
		thick = smoothstep( lw - 0.1, lw - 0.02, abs( lf.x ) ) * 0.25;
		pc = atlasAt( tile, clamp( lf * 0.5 + 0.5, 0.02, 0.98 ) );
		pc.rgb *= 0.85 + 0.3 * smoothstep( -0.4, 0.4, lf.x );
		pc.rgb += vec3( 0.12, 0.14, 0.05 ) * exp( -lf.x * lf.x * 90.0 ) * pc.a;
	}
	else if( mShape == 3 )
	{
		// Drop: a small sphere stretched along its travel, with its own highlight.
		vec4 travel = row( i, ROW_SHAPE_A );
		vec3 body = row( i, ROW_SHAPE_B ).rgb;
		vec2 q = mat2( travel.xy, travel.zw ) * dp;
		m = 1.0 - smoothstep( 0.85, 1.0, length( q ) );
		vec3 nd = vec3( q * 0.9, sqrt( max( 1.0 - dot( q, q ) * 0.81, 0.0 ) ) );
		float fr = pow( 1.0 - nd.z, 3.0 );
		vec3 col = mix( body * 1.05 + 0.08, px.env + body * 0.6 + 0.25, fr )
		         + pow( max( dot( reflect( -KEY, nd ), VIEW ), 0.0 ), 50.0 ) * 1.6;
		pc = vec4( col, 0.85 + 0.15 * fr );
	}
	else if( mShape == 4 )
	{
		// Cloud of three soft lobes rolling around each other.
		vec4 lobes = row( i, ROW_SHAPE_A );
		vec2 o1 = lobes.xy;
		vec2 o2 = lobes.zw;
		m = ( exp( -dot( l, l ) * 2.2 ) + 0.7 * exp( -dot( l - o1, l - o1 ) * 3.0 )
		    + 0.6 * exp( -dot( l - o2, l - o2 ) * 3.5 ) ) * 0.32;
		pc = vec4( unpm( atlasAt( tile, clamp( l * 0.15 + 0.5, 0.02, 0.98 ) ), vec3( 0.5 ) ), 1.0 );
		emissive = mAdditive;
		m *= row( i, ROW_SHAPE_B ).a;  // same mass, bigger area
	}
	else if( mShape == 5 )
	{
		// Star glint that twinkles.
		vec4 glint = row( i, ROW_SHAPE_B );  // colour, twinkle
		m = ( exp( -dot( l, l ) * 14.0 )
		    + ( exp( -abs( l.x ) * 22.0 ) * exp( -l.y * l.y * 1.5 ) + exp( -abs( l.y ) * 22.0 ) * exp( -l.x * l.x * 1.5 ) ) * 0.5 )
		  * glint.a;
		pc = vec4( glint.rgb, 1.0 );
		emissive = 1.0;
	}
	else if( mShape == 6 )
	{
		// Streak along the travel, cooling from white through orange to red.
		vec4 travel = row( i, ROW_SHAPE_A );
		vec4 spark = row( i, ROW_SHAPE_B );  // colour, flicker
		vec2 q = mat2( travel.xy, travel.zw ) * dp;  // q.x in streak lengths
		float along = clamp( q.x, -1.0, 0.3 );
		m = exp( -q.y * q.y * 6.0 ) * smoothstep( -1.0, -0.2, along ) * ( 1.0 - smoothstep( 0.0, 0.3, q.x ) ) * spark.a;
		pc = vec4( spark.rgb, 1.0 );
		emissive = 1.0;
	}
	else if( mShape == 7 )
	{
		// Grain: a soft disc.
		m = 1.0 - smoothstep( 0.7, 1.0, length( l ) );
		pc = vec4( row( i, ROW_SHAPE_B ).rgb, 1.0 );
	}
	else
	{
		// Pixel square on its grid, not rotated.
		float edge = max( abs( lq.x ), abs( lq.y ) );
		m = edge <= 0.7 ? 1.0 : 0.0;
		thick = edge >= 0.55 ? 0.4 : 0.0;
		pc = atlasAt( tile, clamp( lq * 0.5 + 0.5, 0.02, 0.98 ) );
	}

	if( LIT )
	{
		vec3 alb = unpm( pc, vec3( 0.5 ) );
		vec3 col = alb * look.r + px.env * alb * 0.45 + px.floorLight * look.b * alb;
		col = mix( col, col * 0.55, thick );  // the side face is in shade
		col += look.g;                         // highlight of the shiny shapes
		pc = vec4( min( col, vec3( 1.0 ) ) * pc.a, pc.a );
	}
	pc.rgb *= look.a;

	if( mShape == 5 ) m += 0.18 / ( 1.0 + dot( l, l ) * 10.0 );  // halo
	float blob = exp( -dot( lf, lf ) * 1.6 ) * 0.85;
	m = mix( m, min( m, blob ) + blob * 0.35, endB ) * ( 1.0 - 0.85 * endB );
	m *= fade.r;
	if( m <= 0.001 ) return;

	bool inFront = row( i, ROW_REACH ).a > 0.5;
	if( emissive > 0.0 )
	{
		if( inFront ) layers.glowFront += pc.rgb * m * emissive;
		else layers.glowBack += pc.rgb * m * emissive;
		pc *= 1.0 - emissive;
	}
	pc *= m;
	if( inFront ) layers.front = pc + layers.front * ( 1.0 - pc.a );
	else layers.back = pc + layers.back * ( 1.0 - pc.a );
}

// The lowest piece of a non-empty set, which it leaves the set.
int takeLowest( inout uvec3 set )
{
	int i;
	if( set.x != 0u ) { i = findLSB( set.x ); set.x &= set.x - 1u; }
	else if( set.y != 0u ) { i = 32 + findLSB( set.y ); set.y &= set.y - 1u; }
	else { i = 64 + findLSB( set.z ); set.z &= set.z - 1u; }
	return i;
}

bool isEmpty( uvec3 set )
{
	return all( equal( set, uvec3( 0u ) ) );
}

void main()
{
	vec4 f = texture( fxTex, uv );
	Pixel px;
	px.P = vec2( uv.x * aspect, uv.y );
	if( LIT || mShape == 3 )
	{
		vec4 envS = texture( fxTex, uv + vec2( 0.05 / aspect, 0.0 ) ) + texture( fxTex, uv - vec2( 0.05 / aspect, 0.0 ) )
		          + texture( fxTex, uv + vec2( 0.0, 0.05 ) ) + texture( fxTex, uv - vec2( 0.0, 0.05 ) );
		px.env = unpm( envS * 0.25, vec3( 0.0 ) ) * min( envS.a * 0.25 + 0.15, 1.0 );
		px.floorLight = LIT ? unpm( texture( fxTex, vec2( uv.x, 0.04 ) ), px.env ) : vec3( 0.0 );
	}

	// The floor contact shadow of the low pieces, near the bottom of the frame.
	float floorShadow = 0.0;
	if( uv.y < 0.08 )
	{
		uvec3 left = shadows;
		while( !isEmpty( left ) )
		{
			vec4 s = row( takeLowest( left ), ROW_SHADOW );  // x, 2 size^2, strength
			vec2 sp = vec2( px.P.x - s.x, ( px.P.y - 0.03 ) * 5.0 );
			floorShadow = max( floorShadow, exp( -dot( sp, sp ) / s.y ) * s.z );
		}
	}

	// First the cheap test of every piece of the tile, then the drawing of those that
	// reach this pixel, both in ascending piece order.
	Layers layers = Layers( vec4( 0.0 ), vec4( 0.0 ), vec3( 0.0 ), vec3( 0.0 ) );
	uvec3 left = pieces;
	uvec3 near = uvec3( 0u );
	if( !isEmpty( left ) )
	{
		do
		{
			int i = takeLowest( left );
			vec4 reach = row( i, ROW_REACH );  // centre, reach
			vec4 box = row( i, ROW_BOX );
			if( length( px.P - reach.xy ) <= reach.z && all( greaterThanEqual( px.P, box.xy ) )
			    && all( lessThanEqual( px.P, box.zw ) ) )
				near[i / 32] |= 1u << uint( i % 32 );
		} while( !isEmpty( left ) );
	}
	if( !isEmpty( near ) )
	{
		do addPiece( takeLowest( near ), px, layers );
		while( !isEmpty( near ) );
	}

	vec3 gb = layers.glowBack;
	vec3 gf = layers.glowFront;
	vec4 gB = vec4( gb, clamp( max( gb.r, max( gb.g, gb.b ) ), 0.0, 1.0 ) );
	vec4 gF = vec4( gf, clamp( max( gf.r, max( gf.g, gf.b ) ), 0.0, 1.0 ) );
	vec4 behind = layers.back + gB * ( 1.0 - layers.back.a );
	behind += vec4( 0.0, 0.0, 0.0, floorShadow ) * ( 1.0 - behind.a );
	vec4 res = f + behind * ( 1.0 - f.a );  // the effect covers the back layer
	vec4 infront = layers.front + gF * ( 1.0 - layers.front.a );
	vec4 o = infront + res * ( 1.0 - infront.a );
	float alpha = clamp( o.a, 0.0, 1.0 );
	fragColor = vec4( clamp( o.rgb, vec3( 0.0 ), vec3( alpha ) ), alpha );
}
