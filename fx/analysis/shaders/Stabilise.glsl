// Smooths the input's alpha over time: large changes pass at once, small ones close the
// fraction `amin` of the gap per frame. A pixel that nearly vanished keeps its old colour.
uniform sampler2D inputTexture;
uniform sampler2D prevTex;
uniform float amin;
uniform float warm;

void main()
{
	vec4 cur = fxSaneTexel( texture( inputTexture, uv ) );
	vec4 prv = texture( prevTex, uv );
	float w = clamp( amin + smoothstep( 0.1, 0.45, abs( cur.a - prv.a ) ), 0.0, 1.0 );
	// The pair keeps 8 bits: a move of less than half a step would round back to the old
	// alpha and hold it short of the input for good, so it moves at least one step.
	float gap = cur.a - prv.a;
	float a = warm > 0.5 ? prv.a + sign( gap ) * max( w * abs( gap ), min( abs( gap ), 1.0 / 255.0 ) )
	                     : cur.a;
	vec3 rgb = cur.a > 0.02 ? cur.rgb / cur.a
	         : prv.a > 0.001 ? prv.rgb / prv.a
	         : vec3( 0.0 );
	fragColor = vec4( clamp( rgb, 0.0, 1.0 ) * a, a );
}
